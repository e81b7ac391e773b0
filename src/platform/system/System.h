#pragma once
// The runtime library in one include: text types and code pages, number and
// date conversions, Currency, Variant, math helpers, 80-bit extended values
// and the exception classes.

#include "platform/system/AnsiStrings.h"
#include "platform/system/Currency.h"
#include "platform/system/DateUtils.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Extended.h"
#include "platform/system/RTLConsts.h"
#include "platform/system/SysMath.h"
#include "platform/system/SysUtils.h"
#include "platform/system/Types.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"
