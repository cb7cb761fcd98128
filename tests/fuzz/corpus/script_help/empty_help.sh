# projects:help   
