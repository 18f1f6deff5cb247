#pragma once

#include "ValueSets.h"

// A program is 26 blocks of 16 bytes; the same layout serves the image,
// the wire and program files. Every byte holds a 7-bit value.
struct ProgramBlock
{
    unsigned char bytes[Limits::BlockSize];
};

struct ProgramRecord
{
    ProgramBlock blocks[Limits::BlocksPerProgram];
};

static_assert(sizeof(ProgramBlock) == 16, "block is 16 bytes");
static_assert(sizeof(ProgramRecord) == 416, "program is 416 bytes");
