// KERNEL: global memory blocks, raw file access and the Windows directory.
#pragma once

#include <cstddef>
#include <string>

#include "platform/windows/win_types.h"

namespace win {

// The largest block the layer grants, for global memory and for bitmaps alike: a request
// above it fails as a request beyond free memory did on the old machine. 1 GiB unless set.
void SetMemoryLimit(std::size_t bytes);
std::size_t MemoryLimit();

// Only GMEM_MOVEABLE blocks; the contents start as zeros. 0 when the block cannot be had.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);   // TRUE while the block stays locked
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success
// Nothing moves here; returns the largest block that could be allocated.
DWORD GlobalCompact(DWORD minFree);
// Global blocks not freed yet.
std::size_t LiveGlobalBlocks();

// Files opened for reading, read as raw bytes. A name that does not exist as written is
// looked up again without regard to letter case, as the old file system matched names.
HFILE _lopen(const char* path, int readWrite);
UINT _lread(HFILE file, void* buffer, UINT bytes);  // fewer at the end; 0 on failure too
LONG _llseek(HFILE file, LONG offset, int origin);  // origin 0, 1, 2; -1 on failure
HFILE _lclose(HFILE file);                          // 0 on success

// The Windows directory: WINDIR when set, else $XDG_CONFIG_HOME, else ~/.config.
std::string WindowsDirectory();

}  // namespace win
