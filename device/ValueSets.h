#pragma once

// Value sets and ranges shared by the parameter image, the wire and the
// display.

namespace LockType {
enum Value { Unlocked = 0, ChangesOnly = 1, ChangesAndView = 2, ChangesAndMutes = 3, Everything = 4 };
// The levels that hide the values from view, besides restricting changes.
constexpr bool hidesValues(int type) { return type == ChangesAndView || type == Everything; }
}

namespace OutSource {
enum Value { InputA = 0, InputB = 1, InputAB = 2, Off = 3 };
}

namespace EqType {
enum Value { HighShelf = 0, LowShelf = 1, PEQ = 2 };
}

namespace DelayUnit {
enum Value { Milliseconds = 0, Metres = 1, Feet = 2 };
}

// Which output is whose partner when the output link is on.
namespace LinkMode {
enum Value { Pairs02_13 = 0, Chain03_14_25 = 1 };
}

namespace Limits {
constexpr int NumInputs = 2;
constexpr int NumOutputs = 6;
constexpr int NumShownOutputs = 4;
constexpr int NumEqBands = 5;
constexpr int NumPrograms = 18;      // 0 live, 1..16 user, 17 spare
constexpr int FirstUserProgram = 1;
constexpr int LastUserProgram = 16;
constexpr int BlocksPerProgram = 26;
constexpr int BlockSize = 16;
constexpr int ProgramSize = BlocksPerProgram * BlockSize;   // 416
// The blocks of a program after the outputs' four each: the name, and the
// input gains, link flags and in-use mark.
constexpr int NameBlock = 24;
constexpr int InputBlock = 25;
// The in-use mark's byte in the input block.
constexpr int InUseByte = 4;
constexpr int NameLength = 16;
constexpr int PasswordLength = 4;
constexpr int DeviceTextLength = 20;

constexpr int MaxFreqIndex = 394;
// The narrower ranges the output panel's controls take.
constexpr int MaxHpfFreqIndex = 382;   // 16000 Hz
constexpr int MinLpfFreqIndex = 65;    // 35.1 Hz
constexpr int MinEqFreqIndex = 35;     // 19.7 Hz
constexpr int FreqIndex1kHz = 238;
constexpr int MaxSlope = 27;
constexpr int MaxGain = 92;          // 80 = 0 dB, 0.5 dB steps
constexpr int UnityGain = 80;
constexpr int MaxEqGain = 240;       // 120 = 0 dB, 0.1 dB steps
constexpr int UnityEqGain = 120;
constexpr int MaxEqQ = 100;
constexpr int MaxEqType = 2;
constexpr int MaxDelay = 336;        // samples at 48 kHz
constexpr int MaxChName = 28;
constexpr int MaxSource = 3;
constexpr int MaxLimitThr = 35;
constexpr int MaxLimitAtt = 99;
constexpr int MaxLimitHold = 100;
constexpr int MaxLimitRel = 99;
constexpr int MaxByte = 0x7F;        // every byte of a program is 7-bit
} // namespace Limits
