// Lets the user choose a picture for a picture field.
#pragma once

#include "platform/base/ref.h"

class Picture;

// Asks for a file, starting in the user's Pictures folder. Nil if the user cancels, or if the file holds no picture,
// which the user is told.
Ref<Picture> takePicture(const QString& prompt);
