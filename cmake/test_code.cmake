# Test programs are compiled without optimisation. Their own code is a thin layer of checks
# over what they exercise, and at -O0 their sources build in about half the time; the library,
# the tool and the GUI they test keep the flags of the build type. The fuzz targets are left
# out: fuzzing wants every execution it can get.
add_compile_options(-O0)
