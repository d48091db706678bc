// A codec library that lacks vexa_encode_ex.
extern "C" __attribute__((visibility("default"))) int vexa_encode(const void*, int, void*, int*,
                                                                  const void*) {
  // Returns 1 and writes neither the output buffer nor its size, whatever the arguments;
  // vexa_decode below does the same.
  return 1;
}
extern "C" __attribute__((visibility("default"))) int vexa_decode(const void*, int, void*, int*,
                                                                  const void*) {
  return 1;
}
