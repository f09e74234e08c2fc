// The language's error numbers and descriptions, and the error type.

#include "vbscript/Object.h"

#include <cctype>
#include <map>

namespace vbscript {

namespace {

const std::map<int, const char*>& descriptions()
{
    static const std::map<int, const char*> table = {
        // System HRESULTs scripts raise or get from objects.
        {int(0x80004001), "Not implemented"},
        {int(0x80004002), "No such interface supported"},
        {int(0x80004003), "Invalid pointer"},
        {int(0x80004004), "Operation aborted"},
        {int(0x80004005), "Unspecified error"},
        {int(0x80070005), "Access is denied"},
        {int(0x8007000E), "Not enough storage is available to complete this operation"},
        {int(0x80070057), "The parameter is incorrect"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {10, "This array is fixed or temporarily locked"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {28, "Out of stack space"},
        {35, "Sub or Function not defined"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {62, "Input past end of file"},
        {70, "Permission denied"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable not set"},
        {92, "For loop not initialized"},
        {94, "Invalid use of Null"},
        {424, "Object required"},
        {429, "ActiveX component can't create object"},
        {438, "Object doesn't support this property or method"},
        {445, "Object doesn't support this action"},
        {449, "Argument not optional"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {451, "Object not a collection"},
        {458, "Variable uses an Automation type not supported in VBScript"},
        {457, "This key is already associated with an element of this collection"},
        {500, "Variable is undefined"},
        {501, "Illegal assignment"},
        {505, "Invalid or unqualified reference"},
        {506, "Class not defined"},
        {5017, "Syntax error in regular expression"},
        {32811, "Element not found"},
        {1002, "Syntax error"},
        {1005, "Expected '('"},
        {1006, "Expected ')'"},
        {1010, "Expected identifier"},
        {1011, "Expected '='"},
        {1012, "Expected 'If'"},
        {1013, "Expected 'To'"},
        {1014, "Expected 'End'"},
        {1015, "Expected 'Function'"},
        {1016, "Expected 'Sub'"},
        {1017, "Expected 'Then'"},
        {1018, "Expected 'Wend'"},
        {1019, "Expected 'Loop'"},
        {1020, "Expected 'Next'"},
        {1021, "Expected 'Case'"},
        {1022, "Expected 'Select'"},
        {1023, "Expected expression"},
        {1024, "Expected statement"},
        {1025, "Expected end of statement"},
        {1026, "Expected integer constant"},
        {1027, "Expected 'While' or 'Until'"},
        {1028, "Expected 'While', 'Until' or end of statement"},
        {1029, "Expected 'With'"},
        {1030, "Identifier too long"},
        {1031, "Invalid number"},
        {1032, "Invalid character"},
        {1033, "Unterminated string constant"},
        {1037, "Invalid use of 'Me' keyword"},
        {1038, "'loop' without 'do'"},
        {1039, "Invalid 'exit' statement"},
        {1040, "Invalid 'for' loop control variable"},
        {1041, "Name redefined"},
        {1042, "Must be first statement on the line"},
        {1044, "Cannot use parentheses when calling a Sub"},
        {1045, "Expected literal constant"},
        {1046, "Expected 'In'"},
        {1047, "Expected 'Class'"},
        {1048, "Must be defined inside a Class"},
        {1049, "Expected Let or Set or Get in property declaration"},
        {1050, "Expected 'Property'"},
        {1052, "Cannot have multiple default property/method in a Class"},
        {1053, "Class initialize or terminate do not have arguments"},
        {1054, "Property set or let must have at least one argument"},
        {1055, "Unexpected 'Next'"},
        {1057, "'Default' specification must also specify 'Public'"},
    };
    return table;
}

} // namespace

std::string errorDescription(int number)
{
    const auto it = descriptions().find(number);
    return it == descriptions().end() ? "Unknown runtime error" : it->second;
}

ScriptError::ScriptError(int number_, std::string description_, std::string name_)
    : std::runtime_error(description_),
      number(number_),
      description(std::move(description_)),
      name(std::move(name_)),
      source(number_ >= 1000 && number_ < 1100 ? "Microsoft VBScript compilation error"
                                               : "Microsoft VBScript runtime error"),
      compilation(number_ >= 1000 && number_ < 1100)
{
}

std::string ScriptError::message() const
{
    std::string text = source + " " + std::to_string(number) + ": " + description;
    if (!name.empty())
        text += ": '" + name + "'";
    return text;
}

void raise(int number, std::string name)
{
    throw ScriptError(number, errorDescription(number), std::move(name));
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Object::put(std::string_view, Args&, const Variant&)
{
    return false;
}

bool Object::isMethod(std::string_view) const
{
    return false;
}

bool Object::items(std::vector<Variant>&)
{
    return false;
}

} // namespace vbscript
