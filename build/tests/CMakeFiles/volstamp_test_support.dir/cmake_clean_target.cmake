file(REMOVE_RECURSE
  "libvolstamp_test_support.a"
)
