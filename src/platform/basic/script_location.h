#pragma once

/// A stretch of a script's source. Lines and columns count from 1; `EndColumn` is the column after the last character.
struct ScriptLocation {
    int Line = 1;
    int Column = 1;
    int EndLine = 1;
    int EndColumn = 1;
};
