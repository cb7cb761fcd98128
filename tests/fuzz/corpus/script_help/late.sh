echo hi
# projects:help too late
