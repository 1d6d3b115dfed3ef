/*
 * Maps the outcome of one blocking search to an int for callers.
 */
#include "discovery/search_host.h"

#include "discovery/search.h"

namespace td {

int SearchHost(CTCPClientLink& link, char* serverAddress, const char* serialNumber, char* answer) {
  platform::QuestionBoxHandle box = nullptr;
  const Status status = SearchLan(link.CommandClient(), serverAddress, serialNumber, answer, &box);
  // Runs for every status, so no outcome returns early past it.
  platform::CloseQuestionBox(box);
  return SearchResult(status);
}

}  // namespace td
