#!/usr/bin/env bash
# projects:help Builds the app
make
