# Empty dependencies file for volstamp.
# This may be replaced when dependencies are built.
