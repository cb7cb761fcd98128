rem Projects:help Wrong case marker
