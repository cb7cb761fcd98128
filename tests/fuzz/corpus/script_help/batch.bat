@echo off
REM projects:help Packages it
