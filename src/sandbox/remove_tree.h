#pragma once

// Removing a directory tree that a player could have written: any depth with
// a bounded number of open descriptors (a chain of directories far deeper than
// the descriptors a process may hold is removed all the same), never through a
// link (a link is removed itself, never what it leads to).

#include <string>

namespace glimmo::sandbox {

// Removes `name` in the directory `parent` with everything under it; a name
// that is no directory is removed as it is. True when it is gone (or was never
// there); false, with errno set, at the first entry that cannot be removed.
bool removeTree(int parent, const std::string& name);

// The same for a path, relative to the current directory or absolute; its
// last component is what is removed (the components before it are followed
// as usual: they are the caller's, not the player's). True as well when the
// directory that would hold it does not exist.
bool removeTree(const std::string& path);

}  // namespace glimmo::sandbox
