#pragma once
// A run-time error in the classic sense: a number and a description. Raised by checks that the original
// platform made implicitly (overflow, subscript out of range, division by zero). Never let one leave a Qt
// event handler: catch it where the event is handled.
#include <QString>
#include <exception>
#include <string>

namespace common {

class VbError : public std::exception {
public:
    VbError(int number, QString description)
        : number_(number), description_(std::move(description)), what_(description_.toStdString()) {}
    int Number() const noexcept { return number_; }
    const QString& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // The error numbers the program raises or checks for.
    static constexpr int Overflow = 6;
    static constexpr int OutOfMemory = 7;
    static constexpr int SubscriptOutOfRange = 9;
    static constexpr int DivisionByZero = 11;
    static constexpr int TypeMismatch = 13;
    static constexpr int InvalidProcedureCall = 5;
    static constexpr int FileNotFound = 53;
    static constexpr int PathNotFound = 76;

    static VbError MakeOverflow() { return VbError(Overflow, QStringLiteral("Overflow")); }
    static VbError MakeSubscript() { return VbError(SubscriptOutOfRange, QStringLiteral("Subscript out of range")); }
    static VbError MakeDivisionByZero() { return VbError(DivisionByZero, QStringLiteral("Division by zero")); }
    static VbError MakeInvalidCall() { return VbError(InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument")); }
    static VbError MakeTypeMismatch() { return VbError(TypeMismatch, QStringLiteral("Type mismatch")); }

private:
    int number_;
    QString description_;
    std::string what_;
};

}  // namespace common
