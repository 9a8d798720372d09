/*
 * Turns the numbers by which the script compiler reports problems into English text, and formats a
 * message as one row for an editor's list. Two constant tables hold the texts, one for errors and
 * one for warnings, and a single look-up serves both. The two functions for callers differ only in
 * the table that they hand to it, so the caller must already know which kind a number is. Nothing
 * here keeps state, and rowText() reads no table: it uses the text already stored in the message.
 */
#include "windows/script/compiler_messages.h"

#include <span>

namespace {

// One row of either table. The number stands beside its text rather than following from the row's
// position, because the numbering has gaps: kErrors goes from 2 to 5 and from 86 to 88. Rows can
// thus be added or left out without shifting the others, but of two rows with the same number in
// one table only the first would be found.
struct NumberedText {
    // Unique within its table, though not across both: 1 is a syntax error in kErrors and a
    // deprecated item in kWarnings.
    qint64 number;
    // Points to a string literal, which lives as long as the program, so a row owns nothing and
    // both tables can be constexpr. Long texts are written as adjacent literals, which the
    // language joins without a blank; the space at the end of a piece keeps two words apart.
    const char* text;
};

// The numbers are those of platform/basic/diagnostics.h. The texts are not translated.
constexpr NumberedText kErrors[] = {
    {1, "Syntax does not make sense."},
    {2, "Type mismatch."},
    {5, "The parser's internal stack has overflowed."},
    {6, "Too many parameters for this function."},
    {7, "Not enough parameters for this function call."},
    {8, "Wrong number of parameters for this function call."},
    {9, "Parameters are incompatible with this function."},
    {10, "Assignment of an incompatible data type."},
    {11, "Undefined identifier."},
    {12, "Undefined operator."},
    {13, "Logic operations require Boolean operands."},
    {14, "Array bounds must be integers."},
    {15, "Can't call a non-function."},
    {16, "Can't get an element from something that isn't an array."},
    {17, "Not enough subscripts for this array's dimensions."},
    {18, "Too many subscripts for this array's dimensions."},
    {19, "Can't assign an entire array."},
    {20, "Can't use an entire array in an expression."},
    {21, "Can't pass an expression as a ByRef parameter."},
    {22, "Duplicate identifier."},
    {23, "The backend code generator failed."},
    {24, "Ambiguous call to overloaded method."},
    {25, "Multiple inheritance is not allowed."},
    {26, "Cannot create an instance of an interface."},
    {27, "Cannot implement a class as though it were an interface."},
    {28, "Cannot inherit from something that is not a class."},
    {29, "This class does not fully implement the specified interface."},
    {30, "Event handlers cannot live outside of a class."},
    {31, "It is not legal to ignore the result of a function call."},
    {32, "Can't use \"Self\" keyword outside of a class."},
    {33, "Can't use \"Me\" keyword outside of a class."},
    {34, "Can't return a value from a Sub."},
    {35, "An exception object required here."},
    {36, "The function declares a different return type than the interface function it is implementing."},
    {37, "The function declares a different return type than the function in its superclass that it's overriding."},
    {38, "The method uses the \"Handles\" clause to specify that it is an event handler, but the method cannot handle "
         "events. For example, the method may not be in a class or may be a shared method."},
    {39, "The method uses the \"Handles\" clause but specifies an event that does not exist."},
    {40, "Destructors can't have parameters."},
    {41, "Can't use \"Super\" keyword outside of a class."},
    {42, "Can't use \"Super\" keyword in a class that has no parent."},
    {43, "This #else does not have a matching #if preceding it."},
    {44, "This #endif does not have a matching #if preceding it."},
    {45, "Only Boolean constants can be used with #if."},
    {46, "Only Boolean constants can be used with #if."},
    {47, "The variable specified after the Next statement does not match the loop's counter variable. For example, if "
         "you declare the For loop as using \"i\" as its counter, the loop must end in \"Next\" or \"Next i\"."},
    {48, "The size of an array must be a constant or number."},
    {49, "You can't pass an array to an external function."},
    {50, "External functions cannot use objects as parameters."},
    {51, "External functions cannot use ordinary strings as parameters."},
    {52, "This kind of array can not be sorted."},
    {53, "This property is protected. It can only be used from within its class."},
    {54, "This method is protected. It can only be called from within its class."},
    {55,
     "This local variable or constant has the same name as a Declare in this method. You must resolve this conflict."},
    {56, "This global variable has the same name as a global function. You must resolve this conflict."},
    {57, "This property has the same name as a method. You must resolve this conflict."},
    {58, "This property has the same name as an event. You must resolve this conflict."},
    {59, "This global variable has the same name as a class. You must resolve this conflict."},
    {60, "This global variable has the same name as a module. You must change one of them."},
    {61, "This local variable or parameter has the same name as a constant. You must resolve this conflict."},
    {62, "This identifier is reserved and can't be used as a variable or property name."},
    {63, "There is no class with this name."},
    {64, "The library name must be a string constant."},
    {65, "This Declare Function statement is missing its return type."},
    {66, "You can't use the New operator with this class."},
    {67, "This method doesn't return a value."},
    {68, "End quote missing."},
    {69, "A class cannot be its own superclass."},
    {70, "Cannot assign a value to this property."},
    {71, "Cannot get this property's value."},
    {72, "The If statement is missing its condition."},
    {73, "The current function must return a value, but this Return statement does not specify any value."},
    {74, "A method parameter has options that are mutually exclusive. For example, the \"ByRef\" and \"ByVal\" options "
         "cannot be used together."},
    {75, "This parameter option has already been specified. For example, this occurs if you declare a parameter as "
         "\"ByRef ByRef i As Integer\"."},
    {76, "A parameter passed by reference cannot have a default value."},
    {77, "A ParamArray cannot have a default value."},
    {78, "An Assigns parameter cannot have a default value."},
    {79, "An Extends parameter cannot have a default value."},
    {80, "Only the first parameter may use the Extends option."},
    {81, "Only the last parameter may use the Assigns option."},
    {82, "An ordinary parameter cannot follow a ParamArray."},
    {83, "Only one parameter may use the Assigns option."},
    {84, "Only one parameter may use the ParamArray option."},
    {85, "A ParamArray cannot have more than one dimension."},
    {86, "The keyword \"Then\" is expected after this If statement's condition."},
    {88, "Constants must be defined with constant values."},
    {89, "Illegal use of the Call keyword."},
    {90, "No cases may follow the Else block."},
    {91, "A computed property can only contain \"Get\" and \"Set\" blocks"},
    {92, "A computed property getter or setter block ends with the wrong \"end\" line. For example, if you start the "
         "block with \"Get\", it must end with \"End Get\"."},
    {93, "Duplicate method definition."},
    {94, "The library name for this declaration is blank."},
    {95, "This If statement is missing an End If statement."},
    {96, "This Select Case statement is missing an End Select statement."},
    {97, "This For loop is missing its Next statement."},
    {98, "This While loop is missing its Wend statement."},
    {99, "This Try statement is missing an End Try statement."},
    {100, "This Do loop is missing its Loop statement."},
    {101, "Too few parentheses."},
    {102, "Too many parentheses."},
    {103, "The Continue statement only works inside a loop."},
    {104, "There is no (%1) block to (%2) here."},
    {105, "Shared methods cannot access instance properties."},
    {106, "Shared methods cannot access instance methods."},
    {107, "Shared computed property accessors cannot access instance properties."},
    {108, "Shared computed property accessors cannot access instance methods."},
    {109, "The Constructor of this class is protected, and can only be called from within this class."},
    {110, "This String field needs to specify its length."},
    {111, "Structures cannot contain fields of this type."},
    {112, "Structures cannot contain multidimensional arrays."},
    {113, "Enumerated types can only contain integers."},
    {114, "An enumerations cannot be defined in terms of another enumeration."},
    {115, "This is a constant; its value can't be changed."},
    {116, "A String field must be at least 1 byte long."},
    {117, "The storage size specifier only applies to String fields."},
    {118, "A Structure cannot contain itself."},
    {119, "A structure is not a class, and cannot be instantiated with New."},
    {120, "An enumeration is not a class, and cannot be instantiated with New."},
    {121, "This type is private, and can only be used within its module."},
    {122, "Class members cannot be global."},
    {123, "Module members must be public or private; they cannot be protected."},
    {124, "Members of inner modules cannot be global."},
    {125, "A Dim statement creates only one new object at a time."},
    {126, "A constant was expected here, but this is some other kind of expression."},
    {127, "This module is private, and can only be used within its containing module."},
    {128, "Duplicate property definition."},
    {129, "This datatype cannot be used as an array element."},
    {130, "Delegate parameters cannot be optional."},
    {131, "Delegates cannot use Extends, Assigns, or ParamArray."},
    {132, "The Declare statement is illegal in a script."},
    {133, "It is not legal to dereference a Ptr value in a script."},
    {134, "Delegate creation from Ptr values is not allowed in a script."},
    {135, "Delegate constant definition."},
    {136, "Ambiguous interface method implementation."},
    {137, "Illegal explicit interface method implementation. The class does not claim to implement this interface."},
    {138, "The interface does not declare this method."},
    {139, "This method contains a #If without a closing #endif statement."},
    {140, "This interface contains a cyclical interface aggregation."},
    {141, "The Extends modifier cannot be used on a class method."},
    {142, "You cannot assign a non-value type to a value."},
    {143, "Duplicate attribute name."},
    {144, "Delegates cannot return structures."},
    {145, "You cannot use AddressOf on this method. Possible causes include using AddressOf on event declarations or "
          "soft declares."},
    {146, "You cannot use an Operator_Convert method to perform a convert-to operation on an interface."},
    {147, "The ElseIf statement is missing its condition."},
    {148, "This type cannot be used as an explicit constant type."},
    {149, "Recursive constant declaration error."},
    {150, "Custom error created using \"Error\" pragma."},
    {151, "The second operand to the \"Unused\" pragma must be a local variable or parameter."},
    {152, "The maximum units in last position parameter must be a constant."},
    {153, "The maximum units in last position parameter is out of range."},
    {154, "The StructureAlignment attribute's value must be of the following: 1, 2, 4, 8, 16, 32, 64, or 128."},
    {155, "Pair creation via the \":\" operator is not allowed in a script."},
    {156, "Introspection via the GetTypeInfo operator is not allowed in a script."},
    {157, "The For statement is missing its condition."},
    {158, "The While statement is missing its condition."},
    {159, "Unsigned integer used in negative step loops can cause an infinite loop."},
    {160, "Only objects can be used with the Is operator"},
    {161, "Only objects can be used with AddHandler and RemoveHandler."},
    {162, "The object you are passing to AddHandler does not have the specified event"},
    {163, "Converting Delegates to Ptrs is not allowed in a script."},
    {164, "WeakAddressOf can only be used on instance methods."},
    {165, "Declares directly into the runtime via Lib \"\" are no longer allowed."},
    {166, "A declare that sends a message must have at least one parameter (the target of the message)."},
    {167, "The property being declared has a different type than the property it is shadowing."},
    {168, "A GoTo statement is trying to jump to a non-existent label."},
    {169, "'#pragma warning' requires a warning message."},
    {170, "'#pragma error' requires an error message."},
    {171, "Duplicate label."},
};

// Warnings are numbered from 1 again, which overlaps the errors, hence a table of their own: 5 is
// a loss of precision here and an overflowed parser stack in kErrors. In a merged table the first
// row found would hide the other. The numbers run from 1 to 14 without a gap. 12 and 13 have the
// same text, as 45 and 46 do among the errors, so a text cannot be turned back into its number.
constexpr NumberedText kWarnings[] = {
    {1, "This item is deprecated."},
    {2, "This item is deprecated, but has a replacement."},
    {3, "Old-style constructor methods are no longer supported.  You should use \"Constructor\" instead."},
    {4, "Unknown pragma name."},
    {5, "Converting between types causes a possible loss of precision, which can lead to unexpected results."},
    {6, "Converting between types causes the sign information to be lost, which can lead to unexpected results."},
    {7, "Performing this comparison on floating-point values can yield unexpected results due to their inexact binary "
        "representation."},
    {8, "Custom warning created using \"Warning\" pragma."},
    {9, "This local variable is unused."},
    {10, "This method parameter is unused."},
    {11, "This event parameter is unused."},
    {12, "This property shadows one declared in a superclass."},
    {13, "This property shadows one declared in a superclass."},
    {14, "Warning: NameLookupChange."},
};

// Takes a span so that both arrays, which differ in length, go through the same code without a
// separate length argument. The span only refers to the array and is not kept. The rows are tried
// from the first on, so the tables need not be sorted for the search to work.
QString textOf(std::span<const NumberedText> table, qint64 number)
{
    // For 11 in kErrors this passes the rows 1, 2 and 5 to 10 and stops at "Undefined
    // identifier."; for 87, which has no row, it runs through the whole table and gives its end.
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const NumberedText& row) { return row.number == number; });
    // The end has to be tested before found->text is read, since it is not a row. A number without
    // a row, zero and negative ones included, gives an empty string. No row has an empty text, so
    // a caller can tell an unknown number by isEmpty().
    return found == table.end() ? QString() : QString(found->text);
}

} // namespace

// Gives the place and the text only. IsError and ExtraInfo are left out, so an error and a warning
// with the same place and text give the same row, and a caller that must tell them apart has to
// look at IsError.
QString CompilerMessage::rowText() const
{
    return QString("[%1:%2-%3:%4] ")
               .arg(Location.Line)
               .arg(Location.Column)
               .arg(Location.EndLine)
               .arg(Location.EndColumn) +
           Text;
}

namespace imScripting {

// Searches the errors alone, so 14 is the text about array bounds, not the last of the warnings.
// The text of 104 comes back with %1 and %2 still in it, since the look-up fills in nothing.
// EngineLanguage::errorText() hands the result on as it is, the empty text for 3, 4 and 87
// included.
QString ErrorCodeToString(qint64 number)
{
    return textOf(kErrors, number);
}

// An error's number passed here is not noticed: 11 gives the text about an unused event parameter
// instead of the undefined identifier, and numbers above 14 give an empty text.
QString WarningCodeToString(qint64 number)
{
    return textOf(kWarnings, number);
}

} // namespace imScripting
