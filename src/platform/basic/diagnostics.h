// What the compiler has to say about a source. The numbers are fixed: the host owns the texts that go with them.
#pragma once

#include "platform/basic/script_location.h"

#include <QVariantMap>

#include <vector>

namespace basic {

// Each value is written out because it leaves the compiler as a plain int in Diagnostic::number.
// Renumbering an entry would attach another text to it, so a new entry needs an unused number. The
// values are not contiguous: 3, 4 and 87 are absent, so they cannot serve as indexes into a dense
// table.
enum class Error {
    Syntax = 1,
    TypeMismatch = 2,
    // DepthGuard reports this one when nested recursion reaches its limit.
    TooDeep = 5,
    TooManyArguments = 6,
    TooFewArguments = 7,
    WrongArgumentCount = 8,
    IncompatibleArguments = 9,
    IncompatibleAssignment = 10,
    UndefinedIdentifier = 11,
    UndefinedOperator = 12,
    LogicNeedsBoolean = 13,
    BoundNotInteger = 14,
    NotCallable = 15,
    NotAnArray = 16,
    TooFewSubscripts = 17,
    TooManySubscripts = 18,
    AssignsWholeArray = 19,
    WholeArrayInExpression = 20,
    ByRefNeedsVariable = 21,
    DuplicateIdentifier = 22,
    BackendFailed = 23,
    AmbiguousCall = 24,
    MultipleInheritance = 25,
    NewInterface = 26,
    ImplementsClass = 27,
    InheritsNonClass = 28,
    InterfaceIncomplete = 29,
    EventOutsideClass = 30,
    ResultIgnored = 31,
    SelfOutsideClass = 32,
    MeOutsideClass = 33,
    SubReturnsValue = 34,
    ExceptionRequired = 35,
    InterfaceResultDiffers = 36,
    OverrideResultDiffers = 37,
    CannotHandleEvents = 38,
    NoSuchEvent = 39,
    DestructorParameters = 40,
    SuperOutsideClass = 41,
    SuperWithoutParent = 42,
    StrayElseDirective = 43,
    StrayEndIfDirective = 44,
    DirectiveNotBoolean = 45,
    DirectiveNotConstant = 46,
    NextMismatch = 47,
    BoundNotConstant = 48,
    ArrayToExternal = 49,
    ObjectToExternal = 50,
    StringToExternal = 51,
    NotSortable = 52,
    ProtectedProperty = 53,
    ProtectedMethod = 54,
    LocalNamedAsDeclare = 55,
    VariableNamedAsFunction = 56,
    PropertyNamedAsMethod = 57,
    PropertyNamedAsEvent = 58,
    VariableNamedAsClass = 59,
    VariableNamedAsModule = 60,
    LocalNamedAsConstant = 61,
    ReservedIdentifier = 62,
    NoSuchClass = 63,
    LibraryNotConstant = 64,
    DeclareWithoutResult = 65,
    CannotUseNew = 66,
    NoResult = 67,
    EndQuoteMissing = 68,
    InheritsItself = 69,
    ReadOnlyProperty = 70,
    WriteOnlyProperty = 71,
    IfWithoutCondition = 72,
    ReturnNeedsValue = 73,
    ExclusiveOptions = 74,
    RepeatedOption = 75,
    ByRefDefault = 76,
    ParamArrayDefault = 77,
    AssignsDefault = 78,
    ExtendsDefault = 79,
    ExtendsNotFirst = 80,
    AssignsNotLast = 81,
    ParameterAfterParamArray = 82,
    SecondAssigns = 83,
    SecondParamArray = 84,
    ParamArrayDimensions = 85,
    ThenExpected = 86,
    ConstantNotConstant = 88,
    IllegalCall = 89,
    CaseAfterElse = 90,
    PropertyContent = 91,
    AccessorEnd = 92,
    DuplicateMethod = 93,
    BlankLibrary = 94,
    EndIfMissing = 95,
    EndSelectMissing = 96,
    NextMissing = 97,
    WendMissing = 98,
    EndTryMissing = 99,
    LoopMissing = 100,
    TooFewParentheses = 101,
    TooManyParentheses = 102,
    ContinueOutsideLoop = 103,
    NoSuchBlock = 104,
    SharedMethodUsesProperty = 105,
    SharedMethodUsesMethod = 106,
    SharedAccessorUsesProperty = 107,
    SharedAccessorUsesMethod = 108,
    ProtectedConstructor = 109,
    StringFieldNeedsLength = 110,
    StructureFieldType = 111,
    StructureFieldDimensions = 112,
    EnumNotInteger = 113,
    EnumOfEnum = 114,
    AssignsConstant = 115,
    StringFieldTooShort = 116,
    LengthOnOtherField = 117,
    StructureContainsItself = 118,
    NewStructure = 119,
    NewEnum = 120,
    PrivateType = 121,
    GlobalClassMember = 122,
    ProtectedModuleMember = 123,
    GlobalInInnerModule = 124,
    OneNewAtATime = 125,
    ConstantExpected = 126,
    PrivateModule = 127,
    DuplicateProperty = 128,
    ArrayElementType = 129,
    OptionalDelegateParameter = 130,
    DelegateParameterOption = 131,
    Declare = 132,
    PtrUse = 133,
    DelegateFromPtr = 134,
    DelegateConstant = 135,
    AmbiguousImplementation = 136,
    InterfaceNotClaimed = 137,
    NotInInterface = 138,
    EndIfDirectiveMissing = 139,
    CyclicAggregation = 140,
    ExtendsInClass = 141,
    NilToValue = 142,
    DuplicateAttribute = 143,
    DelegateReturnsStructure = 144,
    CannotTakeAddress = 145,
    ConvertToInterface = 146,
    ElseIfWithoutCondition = 147,
    ConstantType = 148,
    RecursiveConstant = 149,
    Custom = 150,
    UnusedNeedsLocal = 151,
    UlpsNotConstant = 152,
    UlpsOutOfRange = 153,
    StructureAlignment = 154,
    PairOperator = 155,
    GetTypeInfo = 156,
    ForWithoutCondition = 157,
    WhileWithoutCondition = 158,
    UnsignedCountdown = 159,
    IsNeedsObjects = 160,
    HandlerNeedsObject = 161,
    HandlerEventMissing = 162,
    DelegateToPtr = 163,
    WeakAddressNeedsInstance = 164,
    RuntimeLibrary = 165,
    SelectorWithoutTarget = 166,
    ShadowedTypeDiffers = 167,
    NoSuchLabel = 168,
    WarningNeedsMessage = 169,
    ErrorNeedsMessage = 170,
    DuplicateLabel = 171,
};

// These numbers start at 1 again and overlap with those of Error: 1 is Syntax there and Deprecated
// here. A number therefore means something only together with Diagnostic::isError.
enum class Warning {
    Deprecated = 1,
    DeprecatedWithReplacement = 2,
    OldStyleConstructor = 3,
    UnknownPragma = 4,
    PrecisionLost = 5,
    SignLost = 6,
    FloatComparison = 7,
    Custom = 8,
    UnusedLocal = 9,
    UnusedParameter = 10,
    UnusedEventParameter = 11,
    ShadowedProperty = 12,
};

// One recorded message. Its kind and number select the text, while the position decides where
// sorted() puts it.
struct Diagnostic {
    bool isError = true;
    int number = 0;
    ScriptLocation where;
    // Named values that belong to this occurrence of the message. They take no part in the
    // comparison in sorted().
    QVariantMap details;
};

/// Thrown once an error is recorded, to give up the statement or declaration at hand and go on with the next.
struct Abandon {};

// Collects messages in the order in which the stages find them, which need not be the order of the
// source. One object is passed through all stages of a compilation, and its error flag decides
// whether the next stage runs.
class Diagnostics {
public:
    // Records the error and returns, so the caller can carry on and find further errors in the
    // same statement.
    void error(Error error, ScriptLocation where, QVariantMap details = {})
    {
        m_hasErrors = true;
        m_all.push_back({true, int(error), where, std::move(details)});
    }

    // For errors after which the caller has nothing sensible to go on with. The exception carries
    // no data, since the message is already recorded; some caller up the stack has to catch
    // Abandon.
    [[noreturn]] void fail(Error error, ScriptLocation where, QVariantMap details = {})
    {
        // The parameter hides the method of the same name, hence the explicit this.
        this->error(error, where, std::move(details));
        throw Abandon();
    }

    void warn(Warning warning, ScriptLocation where, QVariantMap details = {})
    {
        // Leaves m_hasErrors alone, so a script with nothing but warnings still compiles to a
        // program.
        m_all.push_back({false, int(warning), where, std::move(details)});
    }

    bool hasErrors() const { return m_hasErrors; }

    /// In the order of the source, each message once.
    std::vector<Diagnostic> sorted() const;

private:
    // Append-only, with repeats kept; sorted() removes them from its copy.
    std::vector<Diagnostic> m_all;
    // Nothing sets this back to false. An object that already holds an error makes compile()
    // return null right after parsing, even for a correct source.
    bool m_hasErrors = false;
};

/// Counts one level of the compiler's recursion, so that no source can overflow the machine's stack.
class DepthGuard {
public:
    // The test comes before the increment: with a limit of 3, depths 0, 1 and 2 pass and the
    // fourth nested guard fails. On failure the constructor throws, so the destructor does not
    // run, and the counter has not been raised either, which keeps the two in balance.
    DepthGuard(int& depth, int limit, Diagnostics& diagnostics, ScriptLocation where) : m_depth(depth)
    {
        if (depth >= limit)
            diagnostics.fail(Error::TooDeep, where);
        ++m_depth;
    }
    // A copy would lower the counter a second time for one increment.
    DepthGuard(const DepthGuard&) = delete;
    // Also runs while Abandon unwinds the stack, so the depth is right again where compilation
    // resumes.
    ~DepthGuard() { --m_depth; }

private:
    // Refers to the caller's counter, which must outlive the guard.
    int& m_depth;
};

} // namespace basic
