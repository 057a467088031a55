file(REMOVE_RECURSE
  "libvolstamp_core.a"
)
