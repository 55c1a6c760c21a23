// The compile error texts of the formula language, as the formula editor shows them.
#pragma once

namespace nrmsg {

// Expressions.
inline constexpr char kSyntax[] = "语法错误。";
inline constexpr char kUnsupportedFunction[] = "不支持此函数。";
// One text covers two rules: a drawing function is used alone, and it is given no name.
inline constexpr char kDrawingNotAlone[] = "绘图函数应单独使用，且不能有名称。";
// The text tells the user the cure, renaming the variable. kFunctionHiddenByParam is the same
// sentence with 参数 (parameter) in place of 变量 (variable), so a change of wording belongs in both.
inline constexpr char kFunctionHiddenByVariable[] = "由于已定义了同名的变量，此函数不再可用。请更改同名变量的名称。";
inline constexpr char kFunctionHiddenByParam[] = "由于已定义了同名的参数，此函数不再可用。请更改同名参数的名称。";
inline constexpr char kUndefined[] = "变量未定义。";
// For an unmatched apostrophe; an unmatched double quote in an other-instrument reference has its
// own text, kRefNoClosingQuote.
inline constexpr char kMissingQuote[] = "缺少对应的 ' 。";
inline constexpr char kBadNumber[] = "语法错误，数值格式不正确。";
inline constexpr char kNumberTooLong[] = "数值太长。";
inline constexpr char kBadOperator[] = "运算符使用有误。";
inline constexpr char kBadCharacter[] = "错误字符。";
inline constexpr char kUnexpectedEnd[] = "表达式意外结束。";
inline constexpr char kParenMismatch[] = "括号不匹配。";
inline constexpr char kOutOfMemory[] = "内存不足。";
inline constexpr char kInternal[] = "内部错误。";
inline constexpr char kTooFewArgs[] = "函数缺少参数。";
inline constexpr char kTooManyArgs[] = "函数参数过多。";

// Other-instrument references.
inline constexpr char kRefNoClosingQuote[] = "语法错误，无与之匹配的 \" 。";
inline constexpr char kRefNoDollar[] = "语法错误，目前仅支持跨品种数据调用。";
inline constexpr char kRefNoCode[] = "语法错误，请指定需要引用数据的品种代码。";
inline constexpr char kRefCodeTooLong[] = "语法错误，品种代码太长。";
inline constexpr char kRefNoInstrument[] = "错误，指定的品种不存在。";
inline constexpr char kRefNoDataType[] = "语法错误，请指定需要引用的数据类型。";
// A type was given but does not exist; kRefNoDataType is for a reference that names none.
inline constexpr char kRefUnknownDataType[] = "语法错误，指定的数据类型不存在。";
inline constexpr char kRefDataTypeTakesArgs[] = "语法错误，数据类型不可引用。";

// Statements.
inline constexpr char kEmptyFormula[] = "指标公式不能为空。";
// The 15 is typed into the text, so it has to change together with kNrMaxNameLength of
// formula/NrLexer.h.
inline constexpr char kNameTooLong[] = "变量名太长，名称最长为 15 个字符。";
inline constexpr char kRefLineTwice[] = "参考线重复定义。";
inline constexpr char kNameIsParam[] = "变量名称与参数名称重复，请使用其它名称。";
inline constexpr char kNameIsVariable[] = "变量名称与已有变量相同，请使用其它名称。";
inline constexpr char kEmptyExpression[] = "变量的表达式不能为空。";
inline constexpr char kUnknownAttribute[] = "控制符不可识别或不可在此使用。";
inline constexpr char kBadColour[] = "颜色值格式不正确。";
inline constexpr char kRefLineNeedsNumber[] = "设置参考线时必须使用数值。";

// Attribute values: the first character is not a digit / a later non-digit or a value out
// of range / more than 10 digits.
inline constexpr char kRange0to6[] = "此处需要十进制整数，取值范围 0 - 6 。";
inline constexpr char kLong0to6[] = "数值太长。此处取值范围为 0 - 6 。";
// Only the ranges 0 - 7 and 8 - 72 have a separate text for a first character that is not a digit;
// the others have just a range text and a length text.
inline constexpr char kFirst0to7[] = "语法错误。此处需要十进制整数，取值范围 0 - 7 。";
inline constexpr char kRange0to7[] = "此处需要十进制整数，取值范围 0 - 7 。";
inline constexpr char kLong0to7[] = "数值太长。此处取值范围为 0 - 7 。";
inline constexpr char kRange0to2[] = "此处需要十进制整数，取值范围 0 - 2 。";
inline constexpr char kLong0to2[] = "数值太长。此处取值范围为 0 - 2 。";
inline constexpr char kRange0to3[] = "此处需要十进制整数，取值范围 0 - 3 。";
inline constexpr char kLong0to3[] = "数值太长。此处取值范围为 0 - 3 。";
inline constexpr char kFirst8to72[] = "语法错误。此处需要十进制整数，取值范围 8 - 72 。";
// Both 7 and 73 are out of range here, while a number of 11 digits belongs to kLong8to72.
inline constexpr char kRange8to72[] = "此处需要十进制整数，取值范围 8 - 72 。";
inline constexpr char kLong8to72[] = "数值太长。此处取值范围为 8 - 72 。";
inline constexpr char kRange1to14[] = "此处需要十进制整数，取值范围 1 - 14 。";
inline constexpr char kLong1to14[] = "数值太长。此处取值范围为 1 - 14 。";

// Drawing-function texts.
inline constexpr char kNeedString[] = "此处应使用字符串。";
inline constexpr char kEmptyText[] = "文字不能为空。";
inline constexpr char kEmptyPicture[] = "图片路径不能为空。";
// The limit counts bytes. A Chinese character takes two in GBK, so 256 / 2 = 128 of them fit.
inline constexpr char kTextTooLong[] = "文字长度不能超过256（128个汉字）。";
inline constexpr char kPictureTooLong[] = "图片路径长度不能超过 256。";

}  // namespace nrmsg
