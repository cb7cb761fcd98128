# projects:help cafÃ© ÿ
