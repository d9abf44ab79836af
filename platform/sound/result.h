/*
 * Defines the signed 32-bit result codes and the two tests that read them: the sign alone decides,
 * so a negative value is a failure and zero or above a success. Most codes are written as unsigned
 * bit patterns and turned into that signed form at compile time.
 */
#pragma once
// COM-style result codes of the sound stand-in, with the values DirectSound
// and COM give them, so callers can compare and show them as they expect.

#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;

// Keeps the bit pattern and changes only the type, so a set top bit makes the result negative:
// 0x80004005 becomes -2147467259.
constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DS_OK = 0;
// The top bit is clear here, so SUCCEEDED accepts this code although it is not 0; a comparison
// with DS_OK alone would miss it.
constexpr HRESULT DS_NO_VIRTUALIZATION = MakeResult(0x0878000A);
constexpr HRESULT E_FAIL = MakeResult(0x80004005);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002);
constexpr HRESULT E_POINTER = MakeResult(0x80004003);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeResult(0x800401F0);
constexpr HRESULT DSERR_ALLOCATED = MakeResult(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeResult(0x8878001E);
// Same number as E_INVALIDARG, so one switch cannot have a case for both names.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = MakeResult(0x88780032);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeResult(0x88780046);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = MakeResult(0x88780064);
constexpr HRESULT DSERR_UNSUPPORTED = MakeResult(0x80004001);
constexpr HRESULT DSERR_NODRIVER = MakeResult(0x88780078);
constexpr HRESULT DSERR_ALREADYINITIALIZED = MakeResult(0x88780082);
constexpr HRESULT DSERR_NOAGGREGATION = MakeResult(0x80040110);
constexpr HRESULT DSERR_BUFFERLOST = MakeResult(0x88780096);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = MakeResult(0x887800A0);
constexpr HRESULT DSERR_UNINITIALIZED = MakeResult(0x887800AA);
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DSERR_ACCESSDENIED = MakeResult(0x80070005);
constexpr HRESULT DSERR_BUFFERTOOSMALL = MakeResult(0x887800B4);
constexpr HRESULT DSERR_DS8_REQUIRED = MakeResult(0x887800BE);
constexpr HRESULT DSERR_SENDLOOP = MakeResult(0x887800C8);
constexpr HRESULT DSERR_BADSENDBUFFERGUID = MakeResult(0x887800D2);
constexpr HRESULT DSERR_OBJECTNOTFOUND = MakeResult(0x88781161);
constexpr HRESULT DSERR_FXUNAVAILABLE = MakeResult(0x887800DC);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

} // namespace platform
