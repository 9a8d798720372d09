// What becomes of an exception that no code caught: it is logged, the user may save a report, and the program goes on.
#pragma once

class RuntimeException;

void reportUnhandledException(const RuntimeException& error);
