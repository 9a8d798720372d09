// What becomes of an exception that no code caught: it is logged, the user may save a report, and the program goes on.
// A hook called unset is told as the part of the program that is missing, by its name, with no report to save.
#pragma once

class RuntimeException;

void reportUnhandledException(const RuntimeException& error);
