// The user-extension library the library needs to initialise: the one
// TDAPI_EXTENSION names, loaded before the library searches for its own;
// the reference extension (extension/) where the build put it, when the
// machine has none; and, when an initialisation failed, why no usable
// extension was found.
#pragma once

#include <string>

namespace tdctl {

// Loads the reference extension where the build put it (a build tree's
// tdctl on a machine with no extension installed), so that the library's
// search for the extension by name finds it; true when it is loaded (it
// stays loaded). Never while TDAPI_EXTENSION names a library. (An installed
// tdctl does not need it: its library finds the installed extension itself.)
bool LoadBuildExtension();

// Once, before the library's first initialisation: loads the file
// TDAPI_EXTENSION names, so that the library's load by name finds it loaded;
// without the variable, the build's reference extension where the machine
// has none of its own. Loading it before the first InitRemote lets that run
// once: a second run would repeat the library's own messages, such as
// "Listen to alarm port false". Returns what is wrong with the file
// TDAPI_EXTENSION names ("" when it is usable or the variable is unset): a
// caller then refuses to initialise, since the library would otherwise use
// another extension in its place without a word.
std::string PrepareExtension();

// Why the library found no extension it could use, learnt by looking where
// it looks: "no user-extension library found (looked for libtduser.so in
// ...)", "the extension's factory failed: ... has no factory at ordinal 1",
// or what is wrong with the file TDAPI_EXTENSION names; "" when tdctl finds
// a usable one there.
std::string ExtensionTrouble();

}  // namespace tdctl
