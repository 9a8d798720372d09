// All of the utility module `im` at once. Its text operations are those of platform/base/text.h, where positions count
// from 0: text::split, nthField, countFields, indexOf, left, middle, replaceAll, replaceLineEndings, titlecase.
#pragma once

#include "core/db/session/session_helpers.h"
#include "core/util/cipher.h"
#include "core/util/conversions.h"
#include "core/util/date_helpers.h"
#include "core/util/desktop_helpers.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/stored_files.h"
#include "core/util/text_helpers.h"
