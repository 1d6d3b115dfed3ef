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
/* 402: none */
TDAPI_EXPORT TDRESULT TDAPI_CALL InitLocal(void);

#ifdef __cplusplus
}
#endif

#endif /* TDAPI_TDAPI_EXPORTS_H */
