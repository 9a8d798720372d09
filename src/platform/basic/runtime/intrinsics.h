// The operations behind conversions, Variants, objects, delegates and the methods of arrays.
#pragma once

#include "platform/basic/runtime/program.h"

namespace basic::intrinsics {

Slot convert(const Invocation& call); ///< Any conversion or cast; throws where the value does not allow it.
Slot isA(const Invocation& call);     ///< Whether the argument is of the type `first`.
Slot newInstance(const Invocation& call);
Slot clone(const Invocation& call);
Slot className(const Invocation& call);
Slot clipText(const Invocation& call); ///< To a number of bytes in UTF-8.

Slot compareVariants(const Invocation& call);
Slot addVariants(const Invocation& call);
Slot subtractVariants(const Invocation& call);
Slot multiplyVariants(const Invocation& call);
Slot isNumeric(const Invocation& call);
Slot nearlyEqual(const Invocation& call);

// (function), or (selector, receiver, weak)
Slot makeDelegate(const Invocation& call);
// (object, field, delegate)
Slot addHandler(const Invocation& call);
Slot removeHandler(const Invocation& call);

Slot newArray(const Invocation& call); ///< From bounds.
Slot arrayOf(const Invocation& call);  ///< From elements.
Slot resize(const Invocation& call);
Slot lastIndex(const Invocation& call); ///< Of a dimension from 1; the dimension -1 gives their number.
Slot append(const Invocation& call);
Slot insert(const Invocation& call);
Slot remove(const Invocation& call);
Slot removeAll(const Invocation& call);
Slot pop(const Invocation& call);
Slot indexOf(const Invocation& call);
Slot sort(const Invocation& call); ///< Further arrays are put into the same order.
Slot shuffle(const Invocation& call);

/// Orders two texts as `<` and `=` do, ignoring case: negative, 0 or positive.
int compareTexts(const Cell* a, const Cell* b);

/// Orders two values of a type as `<` and `=` do; objects are only equal or not.
int compare(Word a, Word b, const Type& type);

} // namespace basic::intrinsics
