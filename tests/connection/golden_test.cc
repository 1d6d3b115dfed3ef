// Every command row against payloads written by hand from the marshalling
// rules, on both sides: the library builds each request and stores each
// reply into the caller's outputs; the host simulator reads each request
// back to the arguments and lays out each reply. The arguments of a line
// differ from each other, so a swapped argument, a wrong offset or a wrong
// record size shows on any row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "connection/commands.h"
#include "connection/marshal.h"
#include "golden_bytes.h"
#include "tools/common/hex.h"
#include "tools/tdhost/wire.h"

namespace td {
namespace {

using golden::Build;
using golden::Bytes;

// One command: its arguments a1, a2, … and its payloads.
//   args     per argument: a number; t:xyz a text; *N the address of an
//            integer holding N; p:S:N the address of N pattern bytes (see
//            golden_bytes.h); o the address of an output area.
//   request  the request payload, command word first.
//   reply    the reply payload the host sends.
//   result   what the call returns.
//   outputs  what the reply leaves in the output areas: vK=N a 32-bit value
//            at aK, bK=N one byte, nK=N a 32-bit count, dK[pieces] bytes;
//            hK[pieces] replaces what the host is told to send for aK where
//            the library stores something else (a text cut or padded).
//            Bytes behind what a line names stay untouched.
struct Golden {
  // Looked up with FindCommandRow, so a code without a command row stops the run over the table,
  // and HasOneLinePerCommand rejects a code used twice. The request opens with the same number
  // written out by hand as an i32, so a row that sends another command word shows up as differing
  // bytes.
  uint16_t code;
  // Split at white space, so a text here cannot contain a blank. An empty string means a call
  // without arguments. The first token is a1, and the numbers in outputs count from there.
  const char* args;
  // Includes the padding and, where the command has one, the length field. For command 31 the 18
  // is the size of the whole payload: 4 for the command, 4 for the length itself, 6 for "ab" with
  // its terminator and 4 zero bytes.
  const char* request;
  // The result is not in the same place for each command. Command 1 has it first, command 58 after
  // 8 skipped bytes, and command 103 behind the value, so these strings also pin down where the
  // library looks for it.
  const char* reply;
  // 1000 plus the code on each line, which keeps it apart from the 55, 66 and 77 used as reply
  // values. A result read from the wrong offset therefore cannot match by accident with one of
  // those.
  int32_t result;
  // Entries are separated by blanks, and the pieces inside brackets may contain blanks too. An
  // area that has no entry here is expected to keep what it held before the call.
  const char* outputs;
};

// clang-format off
const Golden kGolden[] = {
  {1,   "o",               "i32:1",                         "i32:1001 i32:77",                 1001, "v1=77"},
  {2,   "o 2",             "i32:2 i32:2",                   "i32:1002 pat:1:536",              1002, "d1[pat:1:536]"},
  {3,   "7 9",             "i32:3 i32:7 i32:9",             "i32:1003",                        1003, ""},
  {4,   "7 o",             "i32:4 i32:7 zero:4",            "i32:1004 i32:77",                 1004, "v2=77"},
  {5,   "7 o 2 o",         "i32:5 i32:7 i32:2",             "i32:1005 i32:2 pat:1:8",          1005, "n4=2 d2[pat:1:8]"},
  {6,   "7 o 2 o",         "i32:6 i32:7 i32:2",             "i32:1006 i32:2 pat:1:8",          1006, "n4=2 d2[pat:1:8]"},
  {7,   "7 o",             "i32:7 i32:7",                   "i32:1007 i32:77",                 1007, "v2=77"},
  {8,   "o",               "i32:8",                         "i32:1008 i32:77",                 1008, "v1=77"},
  {9,   "o",               "i32:9",                         "i32:1009 i32:77",                 1009, "v1=77"},
  {10,  "7 o 3 o",         "i32:10 i32:7 i32:3",            "i32:1010 i32:2 pat:1:2",          1010, "n4=2 d2[pat:1:2]"},
  {11,  "7 o 3 o",         "i32:11 i32:7 i32:3",            "i32:1011 i32:2 pat:1:2",          1011, "n4=2 d2[pat:1:2]"},
  {12,  "7 o 3 o",         "i32:12 i32:7 i32:3",            "i32:1012 i32:2 pat:1:2",          1012, "n4=2 d2[pat:1:2]"},
  {13,  "7 o 3 o",         "i32:13 i32:7 i32:3",            "i32:1013 i32:2 pat:1:2",          1013, "n4=2 d2[pat:1:2]"},
  {14,  "7 o 3 o",         "i32:14 i32:7 i32:3",            "i32:1014 i32:2 pat:1:2",          1014, "n4=2 d2[pat:1:2]"},
  {15,  "7 o 3 o",         "i32:15 i32:7 i32:3",            "i32:1015 i32:2 pat:1:8",          1015, "n4=2 d2[pat:1:8]"},
  {16,  "7 o 3 o",         "i32:16 i32:7 i32:3",            "i32:1016 i32:2 pat:1:24",         1016, "n4=2 d2[pat:1:24]"},
  {17,  "7 o 3 o",         "i32:17 i32:7 i32:3",            "i32:1017 i32:2 pat:1:24",         1017, "n4=2 d2[pat:1:24]"},
  {18,  "7 o",             "i32:18 i32:7 zero:4",           "i32:1018 u8:0xab zero:3",         1018, "b2=0xab"},
  {19,  "7 0x2c",          "i32:19 i32:7 u8:0x2c zero:3",   "i32:1019",                        1019, ""},
  {20,  "7 o",             "i32:20 i32:7",                  "i32:1020 u8:0xab zero:3",         1020, "b2=0xab"},
  {21,  "7 o",             "i32:21 i32:7",                  "i32:1021 u8:0xab zero:3",         1021, "b2=0xab"},
  {22,  "7 0x2c",          "i32:22 i32:7 u8:0x2c zero:3",   "i32:1022",                        1022, ""},
  {23,  "7 o",             "i32:23 i32:7",                  "i32:1023 u8:0xab zero:3",         1023, "b2=0xab"},
  {24,  "7 0x2c",          "i32:24 i32:7 u8:0x2c zero:3",   "i32:1024",                        1024, ""},
  {25,  "7 o",             "i32:25 i32:7",                  "i32:1025 u8:0xab zero:3",         1025, "b2=0xab"},
  {26,  "7 o",             "i32:26 i32:7",                  "i32:1026 i32:77",                 1026, "v2=77"},
  {27,  "7 9",             "i32:27 i32:7 i32:9",            "i32:1027",                        1027, ""},
  {28,  "7 o",             "i32:28 i32:7",                  "i32:1028 pat:1:12",               1028, "d2[pat:1:12]"},
  {29,  "7 o",             "i32:29 i32:7",                  "i32:1029 pat:1:12",               1029, "d2[pat:1:12]"},
  {30,  "o",               "i32:30",                        "i32:1030 pat:1:32",               1030, "d1[pat:1:32]"},
  {31,  "t:ab",            "i32:31 i32:18 str:ab zero:4",   "i32:1031",                        1031, ""},
  {32,  "7 o 3 o",         "i32:32 i32:7 i32:3",            "i32:1032 i32:2 pat:1:32",         1032, "n4=2 d2[pat:1:32]"},
  {33,  "7 o",             "i32:33 i32:7",                  "i32:1033 skip:4 pat:1:16",        1033, "d2[pat:1:16]"},
  {34,  "7 p:1:16",        "i32:34 i32:7 pat:1:16",         "i32:1034",                        1034, ""},
  {35,  "o",               "i32:35",                        "i32:1035 i32:77",                 1035, "v1=77"},
  {36,  "o 3",             "i32:36 i32:3",                  "i32:1036 chars:abc",              1036, "d1[chars:abc]"},
  {37,  "o 3",             "i32:37 i32:3",                  "i32:1037 chars:abc",              1037, "d1[chars:abc]"},
  {38,  "o 3",             "i32:38 i32:3",                  "i32:1038 chars:abc",              1038, "d1[chars:abc]"},
  {41,  "",                "i32:41",                        "i32:1041",                        1041, ""},
  {42,  "o 3 o",           "i32:42 i32:3",                  "i32:1042 i32:2 pat:1:364",        1042, "n3=2 d1[pat:1:364]"},
  {43,  "o 3 o",           "i32:43 i32:3",                  "i32:1043 i32:2 pat:1:364",        1043, "n3=2 d1[pat:1:364]"},
  {44,  "t:ab",            "i32:44 i32:18 str:ab zero:4",   "i32:1044",                        1044, ""},
  {45,  "o 3",             "i32:45 i32:3",                  "i32:1045 chars:abc",              1045, "d1[chars:abc]"},
  {46,  "7 9 o 3 o",       "i32:46 i32:7 i32:9 i32:3",      "i32:1046 i32:2 pat:1:32",         1046, "n5=2 d3[pat:1:32]"},
  {47,  "t:ab",            "i32:47 i32:18 str:ab zero:4",   "i32:1047",                        1047, ""},
  {48,  "7 p:1:328",       "i32:48 i32:7 pat:1:328",        "i32:1048",                        1048, ""},
  {49,  "p:1:328",         "i32:49 zero:4 pat:1:328",       "i32:1049",                        1049, ""},
  {50,  "7 o 3 o",         "i32:50 i32:7 i32:3",            "i32:1050 i32:2 pat:1:656",        1050, "n4=2 d2[pat:1:656]"},
  {51,  "o",               "i32:51",                        "i32:1051 skip:4 pat:1:328",       1051, "d1[pat:1:328]"},
  {52,  "o",               "i32:52",                        "i32:1052 i32:77",                 1052, "v1=77"},
  {53,  "7 9 o",           "i32:53 i32:7 i32:9",            "i32:1053 skip:4 pat:1:16",        1053, "d3[pat:1:16]"},
  {54,  "7 9 p:1:16",      "i32:54 i32:7 i32:9 zero:4 pat:1:16", "i32:1054",                   1054, ""},
  {55,  "7 9",             "i32:55 i32:7 i32:9",            "i32:1055",                        1055, ""},
  {56,  "7 o",             "i32:56 i32:7",                  "i32:1056 i32:77",                 1056, "v2=77"},
  {57,  "7 9 t:xyz",       "i32:57 i32:28 i32:7 i32:9 str:xyz zero:4", "i32:1057",             1057, ""},
  {58,  "7 9 o 3",         "i32:58 i32:7 i32:9 i32:3",      "skip:8 i32:1058 chars:abc",       1058, "d3[chars:abc]"},
  {60,  "7 o 3 o",         "i32:60 i32:7 i32:3",            "i32:1060 i32:2 pat:1:96",         1060, "n4=2 d2[pat:1:96]"},
  {61,  "7 p:1:48 3",      "i32:61 i32:7 i32:3 zero:4 pat:1:48", "i32:1061",                   1061, ""},
  {62,  "t:ab o 3 9",      "i32:62 i32:26 i32:3 i32:9 str:ab zero:4", "i32:1062 chars:abc",    1062, "d2[chars:abc]"},
  {63,  "7 p:1:12 3",      "i32:63 i32:7 i32:3 pat:1:12 zero:4", "i32:1063",                   1063, ""},
  {64,  "",                "i32:64",                        "i32:1064",                        1064, ""},
  {65,  "",                "i32:65",                        "i32:1065",                        1065, ""},
  {67,  "t:ab",            "i32:67 i32:18 str:ab zero:4",   "i32:1067",                        1067, ""},
  {68,  "t:ab",            "i32:68 i32:18 str:ab zero:4",   "i32:1068",                        1068, ""},
  {69,  "t:ab",            "i32:69 i32:18 str:ab zero:4",   "i32:1069",                        1069, ""},
  {70,  "t:ab",            "i32:70 i32:18 str:ab zero:4",   "i32:1070",                        1070, ""},
  {71,  "o",               "i32:71",                        "i32:1071 i32:77",                 1071, "v1=77"},
  {72,  "",                "i32:72",                        "i32:1072",                        1072, ""},
  {73,  "",                "i32:73",                        "i32:1073",                        1073, ""},
  {74,  "7",               "i32:74 i32:7",                  "i32:1074",                        1074, ""},
  {75,  "7 9 t:xyz",       "i32:75 i32:28 i32:7 i32:9 str:xyz zero:4", "i32:1075",             1075, ""},
  {76,  "7",               "i32:76 i32:7",                  "i32:1076",                        1076, ""},
  {77,  "7 o 3 o o",       "i32:77 i32:7 i32:3",            "i32:1077 i32:2 i32:55 skip:4 pat:1:272", 1077, "n4=2 v5=55 d2[pat:1:272]"},
  {78,  "7 o 3 o",         "i32:78 i32:7 i32:3",            "i32:1078 i32:2 pat:1:32",         1078, "n4=2 d2[pat:1:32]"},
  {79,  "7 o 3 o o",       "i32:79 i32:7 i32:3",            "skip:8 i32:1079 i32:55 i32:66 chars:abc", 1079, "v4=55 v5=66 d2[chars:abc]"},
  {80,  "7 t:ab",          "i32:80 i32:22 i32:7 str:ab zero:4", "i32:1080",                    1080, ""},
  {81,  "7 o 3",           "i32:81 i32:7 i32:3",            "skip:8 i32:1081 chars:abc",       1081, "d2[chars:abc]"},
  {82,  "7 o",             "i32:82 i32:7",                  "i32:1082 i32:77",                 1082, "v2=77"},
  {83,  "7 o",             "i32:83 i32:7",                  "i32:1083 i32:77",                 1083, "v2=77"},
  {84,  "7 t:ab",          "i32:84 i32:22 i32:7 str:ab zero:4", "i32:1084",                    1084, ""},
  {85,  "7 9 o",           "i32:85 i32:7 i32:9",            "i32:1085 skip:4 pat:1:16",        1085, "d3[pat:1:16]"},
  {86,  "7 o 3 o",         "i32:86 i32:7 i32:3",            "i32:1086 i32:2 pat:1:364",        1086, "n4=2 d2[pat:1:364]"},
  {87,  "7",               "i32:87 i32:7",                  "i32:1087",                        1087, ""},
  {88,  "t:ab",            "i32:88 i32:18 str:ab zero:4",   "i32:1088",                        1088, ""},
  {89,  "t:ab 7 9",        "i32:89 i32:26 i32:7 i32:9 str:ab zero:4", "i32:1089",              1089, ""},
  {90,  "t:ab",            "i32:90 i32:18 str:ab zero:4",   "i32:1090",                        1090, ""},
  {91,  "t:ab",            "i32:91 i32:18 str:ab zero:4",   "i32:1091",                        1091, ""},
  {92,  "t:A t:B",         "i32:92 str:A zero:252 str:B zero:252", "i32:1092",                 1092, ""},
  {93,  "t:ab o 3",        "i32:93 i32:22 i32:3 str:ab zero:4", "skip:8 i32:1093 chars:abc",   1093, "d2[chars:abc]"},
  {94,  "t:ab",            "i32:94 i32:18 str:ab zero:4",   "i32:1094",                        1094, ""},
  {95,  "t:ab",            "i32:95 i32:18 str:ab zero:4",   "i32:1095",                        1095, ""},
  {96,  "t:ab o 3",        "i32:96 i32:22 i32:3 str:ab zero:4", "skip:8 i32:1096 chars:abc",   1096, "d2[chars:abc]"},
  {97,  "7 o 3",           "i32:97 i32:7 i32:3",            "i32:1097 chars:abc",              1097, "d2[chars:abc]"},
  {98,  "7 t:ab",          "i32:98 i32:22 i32:7 str:ab zero:4", "i32:1098",                    1098, ""},
  {99,  "",                "i32:99",                        "i32:1099",                        1099, ""},
  {100, "t:ab o 3",        "i32:100 i32:22 i32:3 str:ab zero:4", "i32:1100 chars:abc",         1100, "d2[chars:abc]"},
  // The text is padded with zeros to a3 characters.
  {101, "t:ab o 5",        "i32:101 i32:22 i32:5 str:ab zero:4", "i32:1101 str:hi",            1101, "d2[chars:hi zero:6] h2[str:hi]"},
  {102, "p:1:12 p:101:12 3 9 11 13", "i32:102 i32:3 i32:9 i32:11 i32:13 pat:1:12 pat:101:12 zero:4", "i32:1102", 1102, ""},
  {103, "o",               "i32:103",                       "i32:77 i32:1103",                 1103, "v1=77"},
  {104, "o",               "i32:104",                       "i32:77 i32:1104",                 1104, "v1=77"},
  {105, "o",               "i32:105",                       "i32:77 i32:1105",                 1105, "v1=77"},
  {106, "",                "i32:106",                       "i32:1106",                        1106, ""},
  {107, "",                "i32:107",                       "i32:1107",                        1107, ""},
  {108, "o 3 o",           "i32:108 i32:3",                 "i32:1108 i32:2 pat:1:8",          1108, "n3=2 d1[pat:1:8]"},
  {109, "o 3 o",           "i32:109 i32:3",                 "i32:1109 i32:2 pat:1:16",         1109, "n3=2 d1[pat:1:16]"},
  {110, "7 o",             "i32:110 i32:7",                 "i32:1110 pat:1:80",               1110, "d2[pat:1:80]"},
  {111, "7 p:1:80",        "i32:111 i32:7 pat:1:80",        "i32:1111",                        1111, ""},
  {112, "o 3 o",           "i32:112 i32:3",                 "i32:1112 i32:2 pat:1:144",        1112, "n3=2 d1[pat:1:144]"},
  {113, "7 p:1:12 3 o",    "i32:113 i32:7 i32:3 pat:1:12 zero:4", "i32:1113 i32:77",           1113, "v4=77"},
  {114, "7 o 3 o",         "i32:114 i32:7 i32:3",           "i32:1114 i32:2 pat:1:8",          1114, "n4=2 d2[pat:1:8]"},
  {115, "p:1:5 5 o",       "i32:115 i32:5 pat:1:5 zero:4",  "i32:1115 i32:77",                 1115, "v3=77"},
  {116, "p:1:5 5 9 o",     "i32:116 i32:5 i32:9 pat:1:5 zero:4", "i32:1116 i32:77",            1116, "v4=77"},
  {120, "o 3",             "i32:120 i32:3",                 "i32:1120 chars:abc",              1120, "d1[chars:abc]"},
  {121, "o",               "i32:121",                       "i32:1121 i32:77",                 1121, "v1=77"},
  {122, "o",               "i32:122",                       "i32:1122 i32:77",                 1122, "v1=77"},
  {123, "",                "i32:123",                       "i32:1123",                        1123, ""},
  {124, "",                "i32:124",                       "i32:1124",                        1124, ""},
  {130, "o",               "i32:130",                       "i32:1130 i32:77",                 1130, "v1=77"},
  {131, "o 3",             "i32:131 i32:3",                 "i32:1131 chars:abc",              1131, "d1[chars:abc]"},
  {132, "o",               "i32:132",                       "i32:1132 i32:77",                 1132, "v1=77"},
  {133, "o",               "i32:133",                       "i32:1133 i32:77",                 1133, "v1=77"},
  {134, "o",               "i32:134",                       "i32:1134 i32:77",                 1134, "v1=77"},
  {135, "t:ab",            "i32:135 i32:18 str:ab zero:4",  "i32:1135",                        1135, ""},
  {136, "t:ab o",          "i32:136 i32:18 str:ab zero:4",  "i32:1136 i32:77",                 1136, "v2=77"},
  {137, "t:ab",            "i32:137 i32:18 str:ab zero:4",  "i32:1137",                        1137, ""},
  {138, "o 3",             "i32:138 i32:3",                 "i32:1138 chars:abc",              1138, "d1[chars:abc]"},
  {139, "t:ab",            "i32:139 i32:18 str:ab zero:4",  "i32:1139",                        1139, ""},
  {140, "o",               "i32:140",                       "i32:1140 i32:77",                 1140, "v1=77"},
  {141, "t:ab",            "i32:141 i32:18 str:ab zero:4",  "i32:1141",                        1141, ""},
  {142, "o",               "i32:142",                       "i32:1142 i32:77",                 1142, "v1=77"},
  {143, "",                "i32:143",                       "i32:1143",                        1143, ""},
  {150, "o",               "i32:150",                       "i32:1150 i32:77",                 1150, "v1=77"},
  {151, "o",               "i32:151",                       "i32:1151 i32:77",                 1151, "v1=77"},
  {152, "o 3",             "i32:152 i32:3",                 "i32:1152 chars:abc",              1152, "d1[chars:abc]"},
  {153, "o 3",             "i32:153 i32:3",                 "i32:1153 chars:abc",              1153, "d1[chars:abc]"},
  {154, "o 3",             "i32:154 i32:3",                 "i32:1154 chars:abc",              1154, "d1[chars:abc]"},
  {155, "t:ab o",          "i32:155 i32:18 str:ab zero:4",  "i32:1155 i32:77",                 1155, "v2=77"},
  {156, "7 o",             "i32:156 i32:7",                 "i32:1156 i32:77",                 1156, "v2=77"},
  {157, "7 9 11 o o",      "i32:157 i32:7 i32:9 i32:11",    "i32:1157 i32:55 i32:66",          1157, "v4=55 v5=66"},
  {158, "7 9 11 13 o",     "i32:158 i32:7 i32:9 i32:11 i32:13", "i32:1158 i32:55",             1158, "v5=55"},
  {160, "7 o",             "i32:160 i32:7",                 "i32:1160 i32:77",                 1160, "v2=77"},
  {161, "o",               "i32:161",                       "i32:1161 i32:77",                 1161, "v1=77"},
  {162, "o 3",             "i32:162 i32:3",                 "i32:1162 chars:abc",              1162, "d1[chars:abc]"},
  {163, "7 9 11",          "i32:163 i32:7 i32:9 i32:11",    "i32:1163",                        1163, ""},
  {164, "o o o 3",         "i32:164 i32:3",                 "i32:1164 i32:55 i32:66 chars:abc", 1164, "v1=55 v2=66 d3[chars:abc]"},
  {170, "7",               "i32:170 i32:7",                 "i32:1170",                        1170, ""},
  {171, "",                "i32:171",                       "i32:1171",                        1171, ""},
  {172, "*5 o *3 0x2c",    "i32:172 i32:5 i32:3 u8:0x2c zero:3", "i32:1172 i32:55 i32:2 pat:1:8", 1172, "v1=55 n3=2 d2[pat:1:8]"},
  {173, "7 o 3",           "i32:173 i32:7 i32:3",           "i32:1173 chars:abc",              1173, "d2[chars:abc]"},
  {175, "o",               "i32:175",                       "i32:1175 i32:77",                 1175, "v1=77"},
  {176, "t:ab o 3",        "i32:176 i32:22 i32:3 str:ab zero:4", "i32:1176 chars:abc",         1176, "d2[chars:abc]"},
  {177, "t:ab o 3",        "i32:177 i32:22 i32:3 str:ab zero:4", "i32:1177 chars:abc",         1177, "d2[chars:abc]"},
  // At most a3 characters with the terminator among them.
  {178, "t:ab o 4",        "i32:178 i32:4 str:ab zero:4",   "i32:1178 str:hello",              1178, "d2[chars:hel u16:0] h2[str:hello]"},
  {179, "7 9 11",          "i32:179 i32:22 i32:7 i32:9 i32:11 zero:2", "i32:1179",             1179, ""},
  {180, "7 9",             "i32:180 i32:7 i32:9",           "i32:1180",                        1180, ""},
  {181, "o",               "i32:181 zero:12",               "i32:1181 skip:4 pat:1:8",         1181, "d1[pat:1:8]"},
  {182, "t:ab 3 o o",      "i32:182 i32:22 i32:3 str:ab zero:4", "i32:1182 i32:2 pat:1:1080",  1182, "n4=2 d3[pat:1:1080]"},
  {183, "o 3 o o 2",       "i32:183 i32:3 i32:2",           "i32:1183 chars:abc zero:10234 i32:55 chars:xy", 1183, "d1[chars:abc] v3=55 d4[chars:xy]"},
  {184, "7 o",             "i32:184 i32:7",                 "i32:1184 pat:1:80",               1184, "d2[pat:1:80]"},
  {185, "7 p:1:80",        "i32:185 i32:7 pat:1:80",        "i32:1185",                        1185, ""},
  {186, "",                "i32:186",                       "i32:1186",                        1186, ""},
  {187, "7 o",             "i32:187 i32:7",                 "i32:1187 i32:77",                 1187, "v2=77"},
  {188, "7 *9",            "i32:188 i32:7 i32:9",           "i32:1188",                        1188, ""},
  {189, "",                "i32:189",                       "i32:1189",                        1189, ""},
  {190, "*7 9",            "i32:190 i32:7 i32:9",           "i32:1190",                        1190, ""},
  {191, "",                "i32:191",                       "i32:1191",                        1191, ""},
};
// clang-format on

// Each output area is this large and starts filled with kUntouched.
constexpr size_t kAreaSize = 4096;
// Differs from the 0xA5 that stands for skipped reply bytes and from zero padding, so either of
// them copied too far into an area is noticed. The longest expected output, 1080 bytes for command
// 182, leaves plenty of filler behind it to check.
constexpr uint8_t kUntouched = 0xCC;

// An argument of a line as the call passes it and as the host should read it.
struct Argument {
  // One kind covers all three address forms, which the other fields tell apart: "o" has an empty
  // initial, "*N" has four initial bytes with sent false, and "p:S:N" has N initial bytes with
  // sent true.
  enum Kind { kNumber, kText, kArea } kind = kNumber;
  long long number = 0;  // kNumber; for an area made by *N, N
  // Stays false for "*N" although its integer does travel. The host reads that one back as a
  // 32-bit value, so it is compared through number and not as a run of bytes.
  bool sent = false;     // an area whose contents the request carries
  // Owns the characters that the call's word points at, so it must stay unchanged and in place
  // once the words are made.
  std::u16string text;
  // Serves a second time after the reply: it is what an area without an output entry must still
  // contain.
  Bytes initial;  // an area's contents before the call
  // Holds kAreaSize bytes, with initial at the front and kUntouched behind. The library gets the
  // address of this buffer and writes into it directly, so the test reads results from here.
  Bytes area;
};

// What the reply leaves at one argument, and what the host is told to send.
struct Output {
  // The letter of the entry: v, b, n or d. An h entry does not change it, so an argument's kind
  // still comes from its other entry, whichever of the two is written first.
  char kind = 'd';
  long long number = 0;
  // The expected start of the area, for numbers as well: v1=77 becomes 4d 00 00 00. Having bytes
  // for each kind lets the reply test compare all areas in the same way.
  Bytes bytes;
  Bytes hostBytes;
  // Set by an h entry, and tells the host test to send hostBytes in place of bytes. The library
  // test ignores both and looks at bytes alone.
  bool hostOverride = false;
};

// The arguments of `line`, ready to call with.
struct Call {
  // The words below hold addresses into these elements. Adding, moving or copying them afterwards
  // would leave the words pointing at the old storage, which is why a Call is handed on by
  // reference.
  std::vector<Argument> args;
  // What the library receives, one word per argument: words[0] is a1. Numbers are stored as they
  // are, texts and areas as addresses.
  std::vector<uintptr_t> words;
  // Keyed by argument number counted from 1, so the entry for args[i] is found under i + 1.
  std::map<int, Output> outputs;

  explicit Call(const Golden& line) {
    std::istringstream in(line.args);
    for (std::string token; in >> token;) {
      Argument a;
      if (token == "o") {
        a.kind = Argument::kArea;
      } else if (token.rfind("t:", 0) == 0) {
        a.kind = Argument::kText;
        a.text = golden::Utf16(token.substr(2));
      } else if (token[0] == '*') {
        a.kind = Argument::kArea;
        a.number = std::stoll(token.substr(1), nullptr, 0);
        golden::PutLittleEndian(a.initial, a.number, 4);
      } else if (token.rfind("p:", 0) == 0) {
        a.kind = Argument::kArea;
        a.sent = true;
        a.initial = Build("pat:" + token.substr(2));
      } else {
        a.number = std::stoll(token, nullptr, 0);
      }
      if (a.kind == Argument::kArea) {
        a.area.assign(kAreaSize, kUntouched);
        std::copy(a.initial.begin(), a.initial.end(), a.area.begin());
      }
      args.push_back(std::move(a));
    }
    for (Argument& a : args) {
      switch (a.kind) {
        case Argument::kNumber:
          words.push_back(static_cast<uintptr_t>(a.number));
          break;
        case Argument::kText:
          words.push_back(reinterpret_cast<uintptr_t>(a.text.c_str()));
          break;
        case Argument::kArea:
          words.push_back(reinterpret_cast<uintptr_t>(a.area.data()));
          break;
      }
    }
    ParseOutputs(line.outputs);
  }

 private:
  // Reads entries of the form letter, argument number, then =number or [pieces]. "n4=2
  // d2[pat:1:8]" gives outputs[4] the kind n with the number 2, and outputs[2] the kind d with the
  // bytes 1 to 8.
  void ParseOutputs(const std::string& text) {
    size_t at = 0;
    // Also ends the loop after a last numeric entry: at is then npos, and a search starting there
    // finds nothing.
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
      char kind = text[at];
      // The first character behind the argument number, which is '=' or '['. For "v1=77" at
      // position 0 it is position 2, so the number is the single character between them.
      size_t digits = text.find_first_not_of("0123456789", at + 1);
      int k = std::stoi(text.substr(at + 1, digits - at - 1));
      // Creates the entry or finds the one already there. Command 101 names a2 twice, as d2 and
      // h2, and both must end up in the same Output.
      Output& out = outputs[k];
      if (text[digits] == '[') {
        // The entry runs to the first closing bracket, which works because no byte piece contains
        // one.
        size_t close = text.find(']', digits);
        Bytes bytes = Build(text.substr(digits + 1, close - digits - 1));
        // An h entry touches only the host's side. For command 101 the library must leave ten
        // bytes, "hi" padded to five characters, while the host is told to send just the six bytes
        // of "hi" and its terminator.
        if (kind == 'h') {
          out.hostBytes = bytes;
          out.hostOverride = true;
        } else {
          out.kind = kind;
          out.bytes = bytes;
        }
        at = close + 1;
      } else {
        // For the last entry there is no blank and end is npos. The length computed from it below
        // is then far too large, and substr cuts it at the end of the string.
        size_t end = text.find(' ', digits);
        out.kind = kind;
        out.number = std::stoll(text.substr(digits + 1, end - digits - 1), nullptr, 0);
        out.bytes.clear();
        // A b entry expects one byte and v or n four. With b2=0xab only the first byte of the area
        // may change, so a library that stored the reply's three padding bytes as well would fail
        // the check behind it.
        golden::PutLittleEndian(out.bytes, out.number, kind == 'b' ? 1 : 4);
        at = end;
      }
    }
  }
};

// Comparing hex text rather than vectors makes a failed expectation print both payloads in a form
// that can be held against the table.
std::string Hex(const Bytes& b) { return tdhost::ToHex(b); }

// Runs `check` on every line with its command row and its arguments.
template <class F>
void ForEachLine(F check) {
  // Takes the lines in table order, naming the command in each failure message.
  for (const Golden& line : kGolden) {
    SCOPED_TRACE("command " + std::to_string(line.code));
    const CommandRow* row = FindCommandRow(line.code);
    // A fatal assertion returns from this function, so the first line without a command row ends
    // the walk and the lines after it are not checked. That form of assertion also requires the
    // function to return void.
    ASSERT_NE(row, nullptr);
    // Built anew for each line, so an area starts with its filler and initial contents whatever an
    // earlier reply stored.
    Call call(line);
    // A return inside check leaves only this line's check, and the walk goes on with the next one.
    check(line, *row, call);
  }
}

// The request the library builds for `call`, and the values it sent.
Bytes LibraryRequest(const CommandRow& row, const Call& call, SentValues* sent) {
  // Static, so it is shared by successive calls and keeps old bytes from earlier commands. Only
  // the first length bytes belong to this request, and they are copied out before returning.
  static uint8_t buffer[kLinkBufferSize];
  uint32_t length = 0;
  Result r = EncodeRequest(row, call.words.data(), static_cast<int>(call.words.size()), buffer,
                           kLinkBufferSize, &length, sent);
  EXPECT_EQ(r, kS_OK);
  // After a failed encoding the caller gets an empty payload rather than stale buffer contents. No
  // golden request is empty, so the comparison in LibraryBuildsEveryRequest fails too.
  return r == kS_OK ? Bytes(buffer, buffer + length) : Bytes{};
}

// The host's reading of the line's request.
bool HostReads(const CommandRow& row, const Golden& line, tdhost::DecodedRequest* r) {
  Bytes request = Build(line.request);
  std::string why;
  bool ok =
      tdhost::DecodeRequest(row, request.data(), static_cast<uint32_t>(request.size()), r, &why);
  EXPECT_TRUE(ok) << why;
  return ok;
}

// Keeps the table complete in both directions. The insert reports a code that occurs twice, and
// comparing the sets reports a command row without a line as well as a line without a command row.
TEST(GoldenTable, HasOneLinePerCommand) {
  std::set<uint16_t> lines, rows;
  for (const Golden& line : kGolden) EXPECT_TRUE(lines.insert(line.code).second) << line.code;
  for (const CommandRow& row : kCommandRows) rows.insert(row.code);
  EXPECT_EQ(lines, rows);
}

TEST(GoldenTable, LibraryBuildsEveryRequest) {
  ForEachLine([](const Golden& line, const CommandRow& row, Call& call) {
    // LibraryRequest fills this in, but only the reply test has a use for it.
    SentValues sent;
    // Compares the whole payload, so padding and length fields count as much as the arguments.
    EXPECT_EQ(Hex(LibraryRequest(row, call, &sent)), Hex(Build(line.request)));
  });
}

TEST(GoldenTable, LibraryStoresEveryReply) {
  ForEachLine([](const Golden& line, const CommandRow& row, Call& call) {
    SentValues sent;
    LibraryRequest(row, call, &sent);
    Bytes reply = Build(line.reply);
    EXPECT_EQ(DecodeReply(row, call.words.data(), sent, reply.data(),
                          static_cast<uint32_t>(reply.size())),
              line.result);
    for (size_t i = 0; i < call.args.size(); ++i) {
      const Argument& a = call.args[i];
      if (a.kind != Argument::kArea) continue;
      int k = static_cast<int>(i) + 1;
      SCOPED_TRACE("a" + std::to_string(k));
      auto out = call.outputs.find(k);
      Bytes want = out == call.outputs.end() ? a.initial : out->second.bytes;
      EXPECT_EQ(Hex(Bytes(a.area.begin(), a.area.begin() + want.size())), Hex(want));
      EXPECT_TRUE(std::all_of(a.area.begin() + want.size(), a.area.end(),
                              [](uint8_t b) { return b == kUntouched; }))
          << "written past " << want.size() << " bytes";
    }
  });
}

// Checks the decoding direction of the simulator. A plain "o" argument has no contents to compare,
// so none of the three checks below applies to it.
TEST(GoldenTable, HostReadsEveryRequestBack) {
  ForEachLine([](const Golden& line, const CommandRow& row, Call& call) {
    tdhost::DecodedRequest r;
    if (!HostReads(row, line, &r)) return;
    for (size_t i = 0; i < call.args.size(); ++i) {
      const Argument& a = call.args[i];
      int k = static_cast<int>(i) + 1;
      SCOPED_TRACE("a" + std::to_string(k));
      // True for plain numbers and for "*N", which both travel as a value. The empty initial rules
      // out "o", and sent rules out "p:", whose bytes are compared further down.
      bool value = a.kind == Argument::kNumber ||
                   (a.kind == Argument::kArea && !a.initial.empty() && !a.sent);  // *N
      if (value) {
        // The host's arrays are indexed by argument number from 1, like the table's outputs. The
        // cast brings the parsed number to the 32 bits the host keeps.
        EXPECT_EQ(r.value[k], static_cast<uint32_t>(a.number));
      }
      if (a.kind == Argument::kText) {
        EXPECT_EQ(r.text[k], a.text);
      }
      if (a.sent) {
        EXPECT_EQ(Hex(r.data[k]), Hex(a.initial));
      }
    }
  });
}

TEST(GoldenTable, HostLaysOutEveryReply) {
  ForEachLine([](const Golden& line, const CommandRow& row, Call& call) {
    tdhost::DecodedRequest r;
    if (!HostReads(row, line, &r)) return;
    tdhost::ReplyPlan plan;
    plan.result = line.result;
    for (const auto& [k, out] : call.outputs) {
      switch (out.kind) {
        case 'v':
        case 'b':
          plan.value[k] = static_cast<int32_t>(out.number);
          break;
        case 'n':
          plan.count[k] = static_cast<uint32_t>(out.number);
          break;
        default:
          plan.bytes[k] = out.bytes;
          break;
      }
      if (out.hostOverride) plan.bytes[k] = out.hostBytes;
    }
    EXPECT_EQ(Hex(tdhost::EncodeReply(row, r, plan)), Hex(Build(line.reply)));
  });
}

}  // namespace
}  // namespace td
