/*
 * Generated from src/api/exports.tbl by tools/gen/exports.py: do not edit.
 * Refresh: python3 tools/gen/exports.py --table src/api/exports.tbl \
 *            --header include/tdapi/tdapi_exports.h
 *
 * Every export of TDAPI, one declaration per function. The comment above each
 * gives its ordinal and its arguments: i32/u8 values, &i32/&u8 outputs, text
 * (read) and tbuf+cap (filled, capacity in characters), buf<S>+cap+&cnt
 * (records of S bytes, capacity in records, number written), rec<S>/&rec<S>
 * (an S-byte record read/filled), arr<S>+count and bytes+len (read).
 */
#ifndef TDAPI_TDAPI_EXPORTS_H
#define TDAPI_TDAPI_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* A connection handle (ordinals 1901 to 1906 and the twins); null is none. */
typedef void* TDLINK;

/* The application's retry functions (ordinals 411, 412, 432). client is the
 * connection's command client, not a connection handle. TCPRetrying stores 1
 * through abortFlag to stop retrying; TCPConfirmRetry gets 1 (up) or 0 (down). */
typedef void (TDAPI_CALL* TdRetryingFn)(void* client, uint32_t status, const TDCHAR* text,
                                        int32_t* abortFlag);
typedef void (TDAPI_CALL* TdRetriedFn)(void* client, const TDCHAR* text);
typedef void (TDAPI_CALL* TdConfirmRetryFn)(void* client, int32_t state);

/* 1: i32, rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1(int32_t a1, const void* a2);
/* 2: i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api2(int32_t a1, void* a2);
/* 3: i32, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api3(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 4: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api4(int32_t* a1);
/* 5: i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api5(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 6: i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api6(int32_t a1, int32_t* a2);
/* 7: &i32; also ordinal 255 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api7(int32_t* a1);
/* 8: buf<268>+count; also ordinal 256 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api8(void* a1, int32_t a2);
/* 9: i32, i32; also ordinal 257 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api9(int32_t a1, int32_t a2);
/* 10: i32, &i32; also ordinal 258 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api10(int32_t a1, int32_t* a2);
/* 11: i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api11(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 12: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api12(int32_t* a1);
/* 13: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api13(int32_t* a1);
/* 14: i32, buf<1>+cap+&cnt; also ordinal 234 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api14(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 15: i32, buf<1>+cap+&cnt; also ordinal 235 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api15(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 16: i32, buf<1>+cap+&cnt; also ordinal 236 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api16(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 17: i32, buf<1>+cap+&cnt; also ordinal 237 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api17(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 18: i32, buf<1>+cap+&cnt; also ordinal 238 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api18(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 19: i32, buf<4>+cap+&cnt; also ordinal 239 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api19(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 20: i32, buf<12>+cap+&cnt; also ordinal 240 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api20(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 21: i32, buf<12>+cap+&cnt; also ordinal 241 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api21(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 22: i32, &u8; also ordinal 242 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api22(int32_t a1, uint8_t* a2);
/* 23: i32, u8; also ordinal 243 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api23(int32_t a1, uint8_t a2);
/* 24: i32, &u8; also ordinal 244 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api24(int32_t a1, uint8_t* a2);
/* 25: i32, &u8; also ordinal 245 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api25(int32_t a1, uint8_t* a2);
/* 26: i32, u8; also ordinal 246 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api26(int32_t a1, uint8_t a2);
/* 27: i32, &u8; also ordinal 247 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api27(int32_t a1, uint8_t* a2);
/* 28: i32, u8; also ordinal 248 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api28(int32_t a1, uint8_t a2);
/* 29: i32, &u8; also ordinal 249 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api29(int32_t a1, uint8_t* a2);
/* 30: i32, &i32; also ordinal 250 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api30(int32_t a1, int32_t* a2);
/* 31: i32, i32; also ordinal 251 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api31(int32_t a1, int32_t a2);
/* 32: i32, &rec<12>; also ordinal 252 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api32(int32_t a1, void* a2);
/* 33: i32, &rec<12>; also ordinal 253 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api33(int32_t a1, void* a2);
/* 34: &rec<32>; also ordinal 254 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api34(void* a1);
/* 35: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api35(const TDCHAR* a1);
/* 36: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api36(TDCHAR* a1, int32_t a2);
/* 37: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api37(TDCHAR* a1, int32_t a2);
/* 38: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api38(TDCHAR* a1, int32_t a2);
/* 39: iptr, iptr, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api39(intptr_t a1, intptr_t a2, int32_t* a3);
/* 40: i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api40(int32_t a1);
/* 41: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api41(void);
/* 42: buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api42(void* a1, int32_t a2, int32_t* a3);
/* 43: buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api43(void* a1, int32_t a2, int32_t* a3);
/* 44: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api44(const TDCHAR* a1);
/* 45: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api45(TDCHAR* a1, int32_t a2);
/* 46: i32, i32, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api46(int32_t a1, int32_t a2, void* a3, int32_t a4, int32_t* a5);
/* 47: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api47(const TDCHAR* a1);
/* 48: i32, rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api48(int32_t a1, const void* a2);
/* 49: rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api49(const void* a1);
/* 50: i32, buf<328>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api50(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 51: &rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api51(void* a1);
/* 52: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api52(int32_t* a1);
/* 53: i32, i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api53(int32_t a1, int32_t a2, void* a3);
/* 54: i32, i32, rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api54(int32_t a1, int32_t a2, const void* a3);
/* 55: i32, i32; also ordinal 259 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api55(int32_t a1, int32_t a2);
/* 56: i32, &i32; also ordinal 260 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api56(int32_t a1, int32_t* a2);
/* 57: i32, text; also ordinal 261 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api57(int32_t a1, const TDCHAR* a2);
/* 58: i32, tbuf+cap; also ordinal 262 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api58(int32_t a1, TDCHAR* a2, int32_t a3);
/* 59: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api59(int32_t* a1);
/* 60: i32, buf<48>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api60(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 61: i32, arr<48>+count */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api61(int32_t a1, const void* a2, int32_t a3);
/* 62: text, tbuf+cap, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api62(const TDCHAR* a1, TDCHAR* a2, int32_t a3, int32_t a4);
/* 63: i32, arr<4>+count */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api63(int32_t a1, const void* a2, int32_t a3);
/* 64: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api64(void);
/* 65: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api65(void);
/* 67: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api67(const TDCHAR* a1);
/* 68: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api68(const TDCHAR* a1);
/* 69: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api69(const TDCHAR* a1);
/* 70: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api70(const TDCHAR* a1);
/* 71: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api71(int32_t* a1);
/* 72: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api72(void);
/* 73: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api73(void);
/* 74: index */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api74(int32_t a1);
/* 75: index, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api75(int32_t a1, int32_t a2, const TDCHAR* a3);
/* 76: index */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api76(int32_t a1);
/* 77: index, buf<136>+cap+&cnt, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api77(int32_t a1, void* a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 78: index, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api78(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 79: index, tbuf+cap, &i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api79(int32_t a1, TDCHAR* a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 80: index, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api80(int32_t a1, const TDCHAR* a2);
/* 81: index, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api81(int32_t a1, TDCHAR* a2, int32_t a3);
/* 82: index, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api82(int32_t a1, int32_t* a2);
/* 83: index, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api83(int32_t a1, int32_t* a2);
/* 84: index, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api84(int32_t a1, const TDCHAR* a2);
/* 85: index, i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api85(int32_t a1, int32_t a2, void* a3);
/* 86: index, buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api86(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 87: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL GetRegisteredDir(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 88: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api88(const TDCHAR* a1);
/* 89: text, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api89(const TDCHAR* a1, int32_t a2, int32_t a3);
/* 90: i32, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api90(int32_t a1, int32_t a2, int32_t a3);
/* 218: none → count */
TDAPI_EXPORT int32_t TDAPI_CALL ReleaseLibrary(void);
/* 219: i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api219(int32_t a1, TDCHAR* a2, int32_t a3);
/* 220: i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api220(int32_t a1, const TDCHAR* a2);
/* 221: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api221(const TDCHAR* a1);
/* 222: text, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api222(const TDCHAR* a1, const TDCHAR* a2);
/* 223: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api223(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 224: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api224(const TDCHAR* a1);
/* 225: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api225(const TDCHAR* a1);
/* 226: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api226(const TDCHAR* a1);
/* 227: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api227(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 228: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api228(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 233: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api233(void);
/* 286: i32, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api286(int32_t a1, int32_t a2, const TDCHAR* a3);
/* 287: i32, i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api287(int32_t a1, int32_t a2, TDCHAR* a3, int32_t a4);
/* 288: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api288(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 289: text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api289(const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 290: arr<4>, arr<4>+count, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api290(const void* a1, const void* a2, int32_t a3, int32_t a4, int32_t a5);
/* 291: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api291(int32_t* a1);
/* 292: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api292(int32_t* a1);
/* 293: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api293(int32_t* a1);
/* 294: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api294(void);
/* 295: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api295(void);
/* 296: buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api296(void* a1, int32_t a2, int32_t* a3);
/* 297: buf<8>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api297(void* a1, int32_t a2, int32_t* a3);
/* 298: i32, &rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api298(int32_t a1, void* a2);
/* 299: i32, rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api299(int32_t a1, const void* a2);
/* 300: arr<4>, arr<4>+count, i32, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api300(const void* a1, const void* a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
/* 301: buf<72>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api301(void* a1, int32_t a2, int32_t* a3);
/* 302: i32, arr<4>+count, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api302(int32_t a1, const void* a2, int32_t a3, int32_t* a4);
/* 303: i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api303(int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 304: i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api304(int32_t a1, const TDCHAR* a2);
/* 305: i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api305(int32_t a1, TDCHAR* a2, int32_t a3);
/* 306: bytes+len, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api306(const void* a1, int32_t a2, int32_t* a3);
/* 307: bytes+len, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api307(const void* a1, int32_t a2, int32_t a3, int32_t* a4);
/* 308: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api308(int32_t* a1);
/* 309: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api309(TDCHAR* a1, int32_t a2);
/* 310: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api310(int32_t* a1);
/* 311: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api311(int32_t* a1);
/* 312: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api312(int32_t* a1);
/* 313: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api313(const TDCHAR* a1);
/* 314: text, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api314(const TDCHAR* a1, int32_t* a2);
/* 315: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api315(const TDCHAR* a1);
/* 316: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api316(TDCHAR* a1, int32_t a2);
/* 317: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api317(const TDCHAR* a1);
/* 320: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api320(TDCHAR* a1, int32_t a2);
/* 321: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api321(int32_t* a1);
/* 322: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api322(int32_t* a1);
/* 323: text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api323(const TDCHAR* a1);
/* 324: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api324(int32_t* a1);
/* 325: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api325(int32_t* a1);
/* 326: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api326(int32_t* a1);
/* 327: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api327(void);
/* 328: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api328(void);
/* 330: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api330(int32_t* a1);
/* 331: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api331(int32_t* a1);
/* 332: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api332(TDCHAR* a1, int32_t a2);
/* 333: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api333(TDCHAR* a1, int32_t a2);
/* 334: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api334(TDCHAR* a1, int32_t a2);
/* 335: text, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api335(const TDCHAR* a1, int32_t* a2);
/* 336: i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api336(int32_t a1, int32_t* a2);
/* 337: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api337(void);
/* 338: i32, i32, i32, &i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api338(int32_t a1, int32_t a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 339: i32, i32, i32, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api339(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t* a5);
/* 342: i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api342(int32_t a1, int32_t* a2);
/* 343: &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api343(int32_t* a1);
/* 344: tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api344(TDCHAR* a1, int32_t a2);
/* 350: i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api350(int32_t a1);
/* 351: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api351(void);
/* 352: &i32 in/out, buf<4>, &i32 in/out, u8 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api352(int32_t* a1, void* a2, int32_t* a3, uint8_t a4);
/* 353: i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api353(int32_t a1, TDCHAR* a2, int32_t a3);
/* 355: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api355(void);
/* 362: i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api362(int32_t a1, int32_t a2);
/* 367: tbuf+cap, &i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api367(TDCHAR* a1, int32_t a2, int32_t* a3, TDCHAR* a4, int32_t a5);
/* 368: i32, &rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api368(int32_t a1, void* a2);
/* 369: i32, rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api369(int32_t a1, const void* a2);
/* 370: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api370(void);
/* 371: i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api371(int32_t a1, int32_t* a2);
/* 372: i32, &i32 in */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api372(int32_t a1, const int32_t* a2);
/* 373: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api373(void);
/* 374: &i32 in, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api374(const int32_t* a1, int32_t a2);
/* 375: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api375(void);
/* 401: text, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL InitRemote(const TDCHAR* a1, int32_t a2);
/* 402: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL InitLocal(void);
/* 403: &i32, tbuf+cap, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL GetRemoteInfo(int32_t* a1, TDCHAR* a2, int32_t a3, int32_t* a4);
/* 404: none → count */
TDAPI_EXPORT int32_t TDAPI_CALL UninitRemote(void);
/* 405: none → count */
TDAPI_EXPORT int32_t TDAPI_CALL IsRemoteConnected(void);
/* 406: text, i32, &u32, &u16 */
TDAPI_EXPORT TDRESULT TDAPI_CALL ProbeHost(const TDCHAR* a1, int32_t a2, uint32_t* a3, uint16_t* a4);
/* 411: fn<retrying> */
TDAPI_EXPORT TDRESULT TDAPI_CALL SetRetryingCallback(TdRetryingFn a1);
/* 412: fn<retried> */
TDAPI_EXPORT TDRESULT TDAPI_CALL SetRetriedCallback(TdRetriedFn a1);
/* 432: fn<confirm retry> */
TDAPI_EXPORT TDRESULT TDAPI_CALL SetConfirmRetryCallback(TdConfirmRetryFn a1);
/* 1901: text, &link, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL OpenLink(const TDCHAR* a1, TDLINK* a2, int32_t a3);
/* 1902: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL CloseLink(TDLINK a1);
/* 1903: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL ValidateLink(TDLINK a1);
/* 1904: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL ReconnectLink(TDLINK a1, const TDCHAR* a2);
/* 1905: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL DisconnectLink(TDLINK a1);
/* 1906: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL IsLinkConnected(TDLINK a1, int32_t* a2);

/* Handle twins: ordinal 1000 + N takes a connection handle, then N's arguments. */
/* 1001: link, i32, rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1001(TDLINK handle, int32_t a1, const void* a2);
/* 1002: link, i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1002(TDLINK handle, int32_t a1, void* a2);
/* 1003: link, i32, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1003(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1004: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1004(TDLINK handle, int32_t* a1);
/* 1005: link, i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1005(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1006: link, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1006(TDLINK handle, int32_t a1, int32_t* a2);
/* 1007: link, &i32; also ordinal 1255 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1007(TDLINK handle, int32_t* a1);
/* 1008: link, buf<268>+count; also ordinal 1256 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1008(TDLINK handle, void* a1, int32_t a2);
/* 1009: link, i32, i32; also ordinal 1257 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1009(TDLINK handle, int32_t a1, int32_t a2);
/* 1010: link, i32, &i32; also ordinal 1258 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1010(TDLINK handle, int32_t a1, int32_t* a2);
/* 1011: link, i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1011(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1012: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1012(TDLINK handle, int32_t* a1);
/* 1013: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1013(TDLINK handle, int32_t* a1);
/* 1014: link, i32, buf<1>+cap+&cnt; also ordinal 1234 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1014(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1015: link, i32, buf<1>+cap+&cnt; also ordinal 1235 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1015(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1016: link, i32, buf<1>+cap+&cnt; also ordinal 1236 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1016(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1017: link, i32, buf<1>+cap+&cnt; also ordinal 1237 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1017(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1018: link, i32, buf<1>+cap+&cnt; also ordinal 1238 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1018(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1019: link, i32, buf<4>+cap+&cnt; also ordinal 1239 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1019(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1020: link, i32, buf<12>+cap+&cnt; also ordinal 1240 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1020(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1021: link, i32, buf<12>+cap+&cnt; also ordinal 1241 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1021(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1022: link, i32, &u8; also ordinal 1242 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1022(TDLINK handle, int32_t a1, uint8_t* a2);
/* 1023: link, i32, u8; also ordinal 1243 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1023(TDLINK handle, int32_t a1, uint8_t a2);
/* 1024: link, i32, &u8; also ordinal 1244 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1024(TDLINK handle, int32_t a1, uint8_t* a2);
/* 1025: link, i32, &u8; also ordinal 1245 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1025(TDLINK handle, int32_t a1, uint8_t* a2);
/* 1026: link, i32, u8; also ordinal 1246 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1026(TDLINK handle, int32_t a1, uint8_t a2);
/* 1027: link, i32, &u8; also ordinal 1247 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1027(TDLINK handle, int32_t a1, uint8_t* a2);
/* 1028: link, i32, u8; also ordinal 1248 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1028(TDLINK handle, int32_t a1, uint8_t a2);
/* 1029: link, i32, &u8; also ordinal 1249 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1029(TDLINK handle, int32_t a1, uint8_t* a2);
/* 1030: link, i32, &i32; also ordinal 1250 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1030(TDLINK handle, int32_t a1, int32_t* a2);
/* 1031: link, i32, i32; also ordinal 1251 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1031(TDLINK handle, int32_t a1, int32_t a2);
/* 1032: link, i32, &rec<12>; also ordinal 1252 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1032(TDLINK handle, int32_t a1, void* a2);
/* 1033: link, i32, &rec<12>; also ordinal 1253 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1033(TDLINK handle, int32_t a1, void* a2);
/* 1034: link, &rec<32>; also ordinal 1254 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1034(TDLINK handle, void* a1);
/* 1035: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1035(TDLINK handle, const TDCHAR* a1);
/* 1036: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1036(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1037: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1037(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1038: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1038(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1039: link, iptr, iptr, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1039(TDLINK handle, intptr_t a1, intptr_t a2, int32_t* a3);
/* 1040: link, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1040(TDLINK handle, int32_t a1);
/* 1041: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1041(TDLINK handle);
/* 1042: link, buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1042(TDLINK handle, void* a1, int32_t a2, int32_t* a3);
/* 1043: link, buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1043(TDLINK handle, void* a1, int32_t a2, int32_t* a3);
/* 1044: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1044(TDLINK handle, const TDCHAR* a1);
/* 1045: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1045(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1046: link, i32, i32, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1046(TDLINK handle, int32_t a1, int32_t a2, void* a3, int32_t a4, int32_t* a5);
/* 1047: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1047(TDLINK handle, const TDCHAR* a1);
/* 1048: link, i32, rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1048(TDLINK handle, int32_t a1, const void* a2);
/* 1049: link, rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1049(TDLINK handle, const void* a1);
/* 1050: link, i32, buf<328>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1050(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1051: link, &rec<328> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1051(TDLINK handle, void* a1);
/* 1052: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1052(TDLINK handle, int32_t* a1);
/* 1053: link, i32, i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1053(TDLINK handle, int32_t a1, int32_t a2, void* a3);
/* 1054: link, i32, i32, rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1054(TDLINK handle, int32_t a1, int32_t a2, const void* a3);
/* 1055: link, i32, i32; also ordinal 1259 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1055(TDLINK handle, int32_t a1, int32_t a2);
/* 1056: link, i32, &i32; also ordinal 1260 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1056(TDLINK handle, int32_t a1, int32_t* a2);
/* 1057: link, i32, text; also ordinal 1261 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1057(TDLINK handle, int32_t a1, const TDCHAR* a2);
/* 1058: link, i32, tbuf+cap; also ordinal 1262 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1058(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3);
/* 1059: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1059(TDLINK handle, int32_t* a1);
/* 1060: link, i32, buf<48>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1060(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1061: link, i32, arr<48>+count */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1061(TDLINK handle, int32_t a1, const void* a2, int32_t a3);
/* 1062: link, text, tbuf+cap, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1062(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3, int32_t a4);
/* 1063: link, i32, arr<4>+count */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1063(TDLINK handle, int32_t a1, const void* a2, int32_t a3);
/* 1064: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1064(TDLINK handle);
/* 1065: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1065(TDLINK handle);
/* 1067: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1067(TDLINK handle, const TDCHAR* a1);
/* 1068: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1068(TDLINK handle, const TDCHAR* a1);
/* 1069: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1069(TDLINK handle, const TDCHAR* a1);
/* 1070: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1070(TDLINK handle, const TDCHAR* a1);
/* 1071: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1071(TDLINK handle, int32_t* a1);
/* 1072: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1072(TDLINK handle);
/* 1073: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1073(TDLINK handle);
/* 1074: link, index */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1074(TDLINK handle, int32_t a1);
/* 1075: link, index, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1075(TDLINK handle, int32_t a1, int32_t a2, const TDCHAR* a3);
/* 1076: link, index */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1076(TDLINK handle, int32_t a1);
/* 1077: link, index, buf<136>+cap+&cnt, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1077(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 1078: link, index, buf<16>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1078(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1079: link, index, tbuf+cap, &i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1079(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 1080: link, index, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1080(TDLINK handle, int32_t a1, const TDCHAR* a2);
/* 1081: link, index, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1081(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3);
/* 1082: link, index, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1082(TDLINK handle, int32_t a1, int32_t* a2);
/* 1083: link, index, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1083(TDLINK handle, int32_t a1, int32_t* a2);
/* 1084: link, index, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1084(TDLINK handle, int32_t a1, const TDCHAR* a2);
/* 1085: link, index, i32, &rec<16> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1085(TDLINK handle, int32_t a1, int32_t a2, void* a3);
/* 1086: link, index, buf<182>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1086(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1088: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1088(TDLINK handle, const TDCHAR* a1);
/* 1089: link, text, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1089(TDLINK handle, const TDCHAR* a1, int32_t a2, int32_t a3);
/* 1090: link, i32, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1090(TDLINK handle, int32_t a1, int32_t a2, int32_t a3);
/* 1219: link, i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1219(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3);
/* 1220: link, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1220(TDLINK handle, int32_t a1, const TDCHAR* a2);
/* 1221: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1221(TDLINK handle, const TDCHAR* a1);
/* 1222: link, text, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1222(TDLINK handle, const TDCHAR* a1, const TDCHAR* a2);
/* 1223: link, text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1223(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 1224: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1224(TDLINK handle, const TDCHAR* a1);
/* 1225: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1225(TDLINK handle, const TDCHAR* a1);
/* 1226: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1226(TDLINK handle, const TDCHAR* a1);
/* 1227: link, text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1227(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 1228: link, text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1228(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 1233: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1233(TDLINK handle);
/* 1286: link, i32, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1286(TDLINK handle, int32_t a1, int32_t a2, const TDCHAR* a3);
/* 1287: link, i32, i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1287(TDLINK handle, int32_t a1, int32_t a2, TDCHAR* a3, int32_t a4);
/* 1288: link, text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1288(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 1289: link, text, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1289(TDLINK handle, const TDCHAR* a1, TDCHAR* a2, int32_t a3);
/* 1291: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1291(TDLINK handle, int32_t* a1);
/* 1292: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1292(TDLINK handle, int32_t* a1);
/* 1293: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1293(TDLINK handle, int32_t* a1);
/* 1294: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1294(TDLINK handle);
/* 1295: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1295(TDLINK handle);
/* 1296: link, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1296(TDLINK handle, void* a1, int32_t a2, int32_t* a3);
/* 1297: link, buf<8>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1297(TDLINK handle, void* a1, int32_t a2, int32_t* a3);
/* 1298: link, i32, &rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1298(TDLINK handle, int32_t a1, void* a2);
/* 1299: link, i32, rec<80> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1299(TDLINK handle, int32_t a1, const void* a2);
/* 1300: link, arr<4>, arr<4>+count, i32, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1300(TDLINK handle, const void* a1, const void* a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
/* 1301: link, buf<72>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1301(TDLINK handle, void* a1, int32_t a2, int32_t* a3);
/* 1302: link, i32, arr<4>+count, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1302(TDLINK handle, int32_t a1, const void* a2, int32_t a3, int32_t* a4);
/* 1303: link, i32, buf<4>+cap+&cnt */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1303(TDLINK handle, int32_t a1, void* a2, int32_t a3, int32_t* a4);
/* 1304: link, i32, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1304(TDLINK handle, int32_t a1, const TDCHAR* a2);
/* 1305: link, i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1305(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3);
/* 1306: link, bytes+len, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1306(TDLINK handle, const void* a1, int32_t a2, int32_t* a3);
/* 1307: link, bytes+len, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1307(TDLINK handle, const void* a1, int32_t a2, int32_t a3, int32_t* a4);
/* 1308: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1308(TDLINK handle, int32_t* a1);
/* 1309: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1309(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1310: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1310(TDLINK handle, int32_t* a1);
/* 1311: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1311(TDLINK handle, int32_t* a1);
/* 1312: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1312(TDLINK handle, int32_t* a1);
/* 1313: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1313(TDLINK handle, const TDCHAR* a1);
/* 1314: link, text, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1314(TDLINK handle, const TDCHAR* a1, int32_t* a2);
/* 1315: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1315(TDLINK handle, const TDCHAR* a1);
/* 1316: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1316(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1317: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1317(TDLINK handle, const TDCHAR* a1);
/* 1320: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1320(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1321: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1321(TDLINK handle, int32_t* a1);
/* 1322: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1322(TDLINK handle, int32_t* a1);
/* 1323: link, text */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1323(TDLINK handle, const TDCHAR* a1);
/* 1324: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1324(TDLINK handle, int32_t* a1);
/* 1325: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1325(TDLINK handle, int32_t* a1);
/* 1326: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1326(TDLINK handle, int32_t* a1);
/* 1327: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1327(TDLINK handle);
/* 1328: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1328(TDLINK handle);
/* 1330: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1330(TDLINK handle, int32_t* a1);
/* 1331: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1331(TDLINK handle, int32_t* a1);
/* 1332: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1332(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1333: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1333(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1334: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1334(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1335: link, text, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1335(TDLINK handle, const TDCHAR* a1, int32_t* a2);
/* 1336: link, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1336(TDLINK handle, int32_t a1, int32_t* a2);
/* 1337: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1337(TDLINK handle);
/* 1338: link, i32, i32, i32, &i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1338(TDLINK handle, int32_t a1, int32_t a2, int32_t a3, int32_t* a4, int32_t* a5);
/* 1339: link, i32, i32, i32, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1339(TDLINK handle, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t* a5);
/* 1342: link, i32, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1342(TDLINK handle, int32_t a1, int32_t* a2);
/* 1343: link, &i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1343(TDLINK handle, int32_t* a1);
/* 1344: link, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1344(TDLINK handle, TDCHAR* a1, int32_t a2);
/* 1350: link, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1350(TDLINK handle, int32_t a1);
/* 1351: link */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1351(TDLINK handle);
/* 1352: link, &i32 in/out, buf<4>, &i32 in/out, u8 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1352(TDLINK handle, int32_t* a1, void* a2, int32_t* a3, uint8_t a4);
/* 1353: link, i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1353(TDLINK handle, int32_t a1, TDCHAR* a2, int32_t a3);
/* 1362: link, i32, i32 */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1362(TDLINK handle, int32_t a1, int32_t a2);
/* 1367: link, tbuf+cap, &i32, tbuf+cap */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1367(TDLINK handle, TDCHAR* a1, int32_t a2, int32_t* a3, TDCHAR* a4, int32_t a5);
/* 1411: link, fn<retrying> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1411(TDLINK handle, TdRetryingFn a1);
/* 1412: link, fn<retried> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1412(TDLINK handle, TdRetriedFn a1);
/* 1432: link, fn<confirm retry> */
TDAPI_EXPORT TDRESULT TDAPI_CALL Api1432(TDLINK handle, TdConfirmRetryFn a1);

#ifdef __cplusplus
}
#endif

#endif /* TDAPI_TDAPI_EXPORTS_H */
