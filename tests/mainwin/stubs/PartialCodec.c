/* A codec library that lacks its decoder entry. */
int vexa_encode(void) { return 1; }
int vexa_encode_ex(void) { return 1; }
