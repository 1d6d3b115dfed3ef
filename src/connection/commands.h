// THE command table: every command code the connection object sends, with
// its request and reply fields (notation in command_row.h). The export table
// (src/api/exports.tbl) names the functions that send each command; a test
// holds the two tables against each other. The marshalling methods, the host
// simulator and the fuzz target all read these rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "connection/command_row.h"

namespace td {

// Texts of command 92 lie in fields of 256 bytes: 127 characters at most.
constexpr uint32_t kPathField = 256;
// Command 183's first text field: 5,120 characters.
constexpr uint32_t kLongTextField = 10240;

// clang-format off
inline constexpr CommandRow kCommandRows[] = {
  C(1).Reply(V(1)),
  C(2).Send(A(2)).Reply(Times(1, 268, 2))
      .Own(Buffers::kOwnReply).ReplyCapacity(2, 268, 272),
  C(3).Send(A(1), A(2)),
  C(4).Send(A(1), Rsv()).Reply(V(2)),
  C(5).Send(A(1), A(3)).Reply(N(4), Recs(2, 4, 3)),
  C(6).Send(A(1), A(3)).Reply(N(4), Recs(2, 4, 3)),
  C(7).Send(A(1)).Reply(V(2)),
  C(8).Reply(V(1)),
  C(9).Reply(V(1)),
  C(10).Send(A(1), A(3)).Reply(N(4), Recs(2, 1, 3)),
  C(11).Send(A(1), A(3)).Reply(N(4), Recs(2, 1, 3)),
  C(12).Send(A(1), A(3)).Reply(N(4), Recs(2, 1, 3)),
  C(13).Send(A(1), A(3)).Reply(N(4), Recs(2, 1, 3)),
  C(14).Send(A(1), A(3)).Reply(N(4), Recs(2, 1, 3)),
  C(15).Send(A(1), A(3)).Reply(N(4), Recs(2, 4, 3)),
  C(16).Send(A(1), A(3)).Reply(N(4), Recs(2, 12, 3)),
  C(17).Send(A(1), A(3)).Reply(N(4), Recs(2, 12, 3)),
  C(18).Send(A(1), Rsv()).Reply(B(2)),
  C(19).Send(A(1), U8(2)),
  C(20).Send(A(1)).Reply(B(2)),
  C(21).Send(A(1)).Reply(B(2)),
  C(22).Send(A(1), U8(2)),
  C(23).Send(A(1)).Reply(B(2)),
  C(24).Send(A(1), U8(2)),
  C(25).Send(A(1)).Reply(B(2)),
  C(26).Send(A(1)).Reply(V(2)),
  C(27).Send(A(1), A(2)),
  C(28).Send(A(1)).Reply(Bytes(2, 12)),
  C(29).Send(A(1)).Reply(Bytes(2, 12)),
  C(30).Reply(Bytes(1, 32)),
  C(31).Send(L(), Text(1)),
  C(32).Send(A(1), A(3)).Reply(N(4), Recs(2, 16, 3)),
  C(33).Send(A(1)).Reply(Skip(), Bytes(2, 16)),
  C(34).Send(A(1), Rec(2, 16)),
  C(35).Reply(V(1)),
  C(36).Send(A(2)).Reply(Chars(1, 2)),
  C(37).Send(A(2)).Reply(Chars(1, 2)),
  C(38).Send(A(2)).Reply(Chars(1, 2)),
  C(41),
  C(42).Send(A(2)).Reply(N(3), Recs(1, 182, 2)),
  C(43).Send(A(2)).Reply(N(3), Recs(1, 182, 2)),
  C(44).Send(L(), Text(1)),
  C(45).Send(A(2)).Reply(Chars(1, 2)),
  C(46).Send(A(1), A(2), A(4)).Reply(N(5), Recs(3, 16, 4)),
  C(47).Send(L(), Text(1)),
  C(48).Send(A(1), Rec(2, 328)),
  C(49).Send(Rsv(), Rec(1, 328)),
  C(50).Send(A(1), A(3)).Reply(N(4), Recs(2, 328, 3)),
  C(51).Reply(Skip(), Bytes(1, 328)),
  C(52).Reply(V(1)),
  C(53).Send(A(1), A(2)).Reply(Skip(), Bytes(3, 16)),
  C(54).Send(A(1), A(2), Rsv(), Rec(3, 16)),
  C(55).Send(A(1), A(2)),
  C(56).Send(A(1)).Reply(V(2)),
  C(57).Send(L(), A(1), A(2), Text(3)),
  C(58).Send(A(1), A(2), A(4))
      .ReplyAt(Skip(8), Res(), Chars(3, 4)),
  C(60).Send(A(1), A(3)).Reply(N(4), Recs(2, 48, 3)),
  // One record travels whatever the count: zeros when the count says none.
  C(61).Send(A(1), A(3), Rsv(), FirstRec(2, 48, 3)),
  C(62).Send(L(), A(3), A(4), Text(1)).Reply(Chars(2, 3)),
  C(63).Send(A(1), A(3), RecTimes(2, 4, 3), Rsv()),
  C(64),
  C(65),
  C(67).Send(L(), Text(1)),
  C(68).Send(L(), Text(1)),
  C(69).Send(L(), Text(1)),
  C(70).Send(L(), Text(1)),
  C(71).Reply(V(1)),
  C(72),
  // The result is the new sub-object's id.
  C(73),
  C(74).Send(A(1)),
  C(75).Send(L(), A(1), A(2), Text(3)),
  C(76).Send(A(1)),
  C(77).Send(A(1), A(3))
      .Reply(N(4), V(5), Skip(), Recs(2, 136, 3)),
  C(78).Send(A(1), A(3)).Reply(N(4), Recs(2, 16, 3)),
  C(79).Send(A(1), A(3))
      .ReplyAt(Skip(8), Res(), V(4), V(5), Chars(2, 3)),
  C(80).Send(L(), A(1), Text(2)),
  C(81).Send(A(1), A(3)).ReplyAt(Skip(8), Res(), Chars(2, 3)),
  C(82).Send(A(1)).Reply(V(2)),
  C(83).Send(A(1)).Reply(V(2)),
  C(84).Send(L(), A(1), Text(2)),
  C(85).Send(A(1), A(2)).Reply(Skip(), Bytes(3, 16)),
  C(86).Send(A(1), A(3)).Reply(N(4), Recs(2, 182, 3)),
  C(87).Send(A(1)),
  C(88).Send(L(), Text(1)),
  C(89).Send(L(), A(2), A(3), Text(1)),
  C(90).Send(L(), Text(1)),
  C(91).Send(L(), Text(1)),
  C(92).Send(TextField(1, kPathField), TextField(2, kPathField)),
  C(93).Send(L(), A(3), Text(1)).ReplyAt(Skip(8), Res(), Chars(2, 3)),
  C(94).Send(L(), Text(1)),
  C(95).Send(L(), Text(1)),
  C(96).Send(L(), A(3), Text(1)).ReplyAt(Skip(8), Res(), Chars(2, 3)),
  C(97).Send(A(1), A(3)).Reply(Chars(2, 3)),
  C(98).Send(L(), A(1), Text(2)),
  C(99),
  C(100).Send(L(), A(3), Text(1)).Reply(Chars(2, 3)),
  C(101).Send(L(), A(3), Text(1)).Reply(TextPadded(2, 3)),
  C(102).Send(A(3), A(4), A(5), A(6),
              RecTimes(1, 4, 3), RecTimes(2, 4, 3), Rsv()),
  C(103).ReplyAt(V(1), Res()),
  C(104).ReplyAt(V(1), Res()),
  C(105).ReplyAt(V(1), Res()),
  C(106),
  C(107),
  C(108).Send(A(2)).Reply(N(3), Recs(1, 4, 2)),
  C(109).Send(A(2)).Reply(N(3), Recs(1, 8, 2)),
  C(110).Send(A(1)).Reply(Bytes(2, 80)),
  C(111).Send(A(1), Rec(2, 80)),
  C(112).Send(A(2)).Reply(N(3), Recs(1, 72, 2)),
  C(113).Send(A(1), A(3), RecTimes(2, 4, 3), Rsv()).Reply(V(4)),
  C(114).Send(A(1), A(3)).Reply(N(4), Recs(2, 4, 3)),
  C(115).Send(A(2), RecTimes(1, 1, 2), Rsv()).Reply(V(3)),
  C(116).Send(A(2), A(3), RecTimes(1, 1, 2), Rsv()).Reply(V(4)),
  C(120).Send(A(2)).Reply(Chars(1, 2)),
  C(121).Reply(V(1)),
  C(122).Reply(V(1)),
  C(123),
  C(124),
  C(130).Reply(V(1)),
  C(131).Send(A(2)).Reply(Chars(1, 2)),
  C(132).Reply(V(1)),
  C(133).Reply(V(1)),
  C(134).Reply(V(1)),
  C(135).Send(L(), Text(1)),
  C(136).Send(L(), Text(1)).Reply(V(2)),
  C(137).Send(L(), Text(1)),
  C(138).Send(A(2)).Reply(Chars(1, 2)),
  C(139).Send(L(), Text(1)),
  C(140).Reply(V(1)),
  C(141).Send(L(), Text(1)),
  C(142).Reply(V(1)),
  C(143),
  C(150).Reply(V(1)),
  C(151).Reply(V(1)),
  C(152).Send(A(2)).Reply(Chars(1, 2)),
  C(153).Send(A(2)).Reply(Chars(1, 2)),
  C(154).Send(A(2)).Reply(Chars(1, 2)),
  C(155).Send(L(), Text(1)).Reply(V(2)),
  C(156).Send(A(1)).Reply(V(2)),
  C(157).Send(A(1), A(2), A(3)).Reply(V(4), V(5)),
  C(158).Send(A(1), A(2), A(3), A(4)).Reply(V(5)),
  C(160).Send(A(1)).Reply(V(2)),
  C(161).Reply(V(1)),
  C(162).Send(A(2)).Reply(Chars(1, 2)),
  C(163).Send(A(1), A(2), A(3)),
  C(164).Send(A(4)).Reply(V(1), V(2), Chars(3, 4))
      .ReplyCapacity(4, 2, 16),
  C(170).Send(A(1)).Own(Buffers::kResultOnly).ReplyCapacity(0, 0, 4),
  C(171).Own(Buffers::kResultOnly).ReplyCapacity(0, 0, 4),
  C(172).Send(Deref(1), Deref(3), U8(4))
      .Reply(V(1), N(3), Recs(2, 4, 3))
      .ReplyCapacity(3, 4, 16).OnTransportFailure(-1),
  C(173).Send(A(1), A(3)).Reply(Chars(2, 3)),
  C(175).Reply(V(1)),
  C(176).Send(L(), A(3), Text(1)).Reply(Chars(2, 3)),
  C(177).Send(L(), A(3), Text(1)).Reply(Chars(2, 3)),
  C(178).Send(A(3), Text(1)).Reply(TextCut(2, 3)),
  C(179).Send(Num(22), A(1), A(2), A(3), Rsv(2)),
  C(180).Send(A(1), A(2)),
  C(181).Send(Rsv(12)).Reply(Skip(), Bytes(1, 8)),
  C(182).Send(L(), A(2), Text(1)).Reply(N(4), Recs(3, 540, 2)),
  C(183).Send(A(2), A(5))
      .Reply(CharsField(1, 2, kLongTextField), V(3), Chars(4, 5)),
  C(184).Send(A(1)).Reply(Bytes(2, 80)),
  C(185).Send(A(1), Rec(2, 80)),
  C(186),
  C(187).Send(A(1)).Reply(V(2)),
  C(188).Send(A(1), Deref(2)),
  C(189),
  C(190).Send(Deref(1), A(2)),
  C(191),
};
// clang-format on

constexpr size_t kCommandCount = sizeof(kCommandRows) / sizeof(kCommandRows[0]);

// Whether no two rows have the same code.
constexpr bool CommandCodesUnique() {
  // Compares each pair of rows once: j starts behind i, so no row meets itself and no pair is
  // tried twice. The rows need not be sorted by code for this to work. The number of comparisons
  // grows with the square of the table's length, but the assertion below has them done while
  // compiling, so a call pays nothing for them.
  for (size_t i = 0; i < kCommandCount; ++i)
    for (size_t j = i + 1; j < kCommandCount; ++j)
      if (kCommandRows[i].code == kCommandRows[j].code) return false;
  // Reached only when no pair matched; a table of one row gets here without a single comparison.
  // True says nothing about order or gaps: the codes may skip numbers, as they do from 38 to 41.
  return true;
}
// Both lookups below stop at the first row that matches, so a second row with the same code would
// never be used, and its command would be marshalled with the first row's fields. A row copied as
// a template whose number was left unchanged therefore stops the build here.
static_assert(CommandCodesUnique(), "one row per command code");

// The row of `code`, or null when no command has that code.
constexpr const CommandRow* FindCommandRow(uint16_t code) {
  // A search from the front, because a code is not an index: 39 and 40 have no row, so code 41
  // sits at index 38. The loop variable must stay a reference. The address handed out is that of
  // the table's own element, which lives as long as the program; with a copy it would dangle as
  // soon as the function returned. Invoke searches at run time, while Cmd has the search done by
  // the compiler and keeps the pointer.
  for (const CommandRow& row : kCommandRows)
    if (row.code == code) return &row;
  // Code 0 and the numbers in the gaps, such as 39, end here. Invoke turns the null into
  // kE_INVALIDARG before it takes a lock or sends anything. Cmd dereferences its pointer without a
  // test, and may do so because its assertion on CommandArity has already rejected such a code at
  // compile time.
  return nullptr;
}

// Number of arguments of the functions that send `code`; -1 for no such code.
constexpr int CommandArity(uint16_t code) {
  // No row states its arity: Send and Reply raise it to the highest argument index that a field
  // names, as source, target or count. For code 5, A(1) and A(3) make it 3, N(4) makes it 4, and
  // Recs(2, 4, 3) leaves it there, since its middle 4 is a record size. Fields without an argument
  // carry index 0 and change nothing. ReplyCapacity does not raise it, so an argument named only
  // there would not be counted.
  for (const CommandRow& row : kCommandRows)
    if (row.code == code) return row.arity;
  // Zero could not serve as the answer here, because it is a real arity: code 41 has a row and
  // takes no arguments. The row's arity is an unsigned byte widened to int, so it can never equal
  // -1. Cmd relies on the difference to report an unknown code apart from a wrong number of
  // arguments.
  return -1;
}

}  // namespace td
