#pragma once
// The classes unit: the object model, components, sets, events, lists,
// string lists and streams.

#include "platform/classes/Component.h"
#include "platform/classes/Events.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Interfaces.h"
#include "platform/classes/List.h"
#include "platform/classes/Object.h"
#include "platform/classes/Set.h"
#include "platform/classes/SafeSave.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/classes/TypInfo.h"
