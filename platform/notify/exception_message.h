#pragma once
// The message of an exception as the program reports it, in the error box or on standard
// error: QtCore alone, so the port layer reports what it cannot hand to a handler.
#include <QString>

#include <exception>

// "Unknown error" for one that is not a std::exception.
QString ExceptionMessage(const std::exception_ptr& error);
