/* A tablet library that lacks its last entry, WTEnable. */
int WTInfoA(void) { return 0; }
void* WTOpenA(void) { return 0; }
int WTClose(void) { return 0; }
int WTPacket(void) { return 0; }
int WTPacketsGet(void) { return 0; }
int WTGetA(void) { return 0; }
