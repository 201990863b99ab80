#pragma once
// Checking exact error texts, which are part of the program's behaviour.

#include <gtest/gtest.h>

#include <string>

// Expects the message of the exception `statement` raises to be `text`.
#define EXPECT_THROW_TEXT(statement, ExceptionType, text)                   \
    do {                                                                    \
        try {                                                               \
            statement;                                                      \
            ADD_FAILURE() << "no exception, expected \"" << (text) << "\""; \
        } catch (const ExceptionType& e) {                                  \
            EXPECT_EQ(std::string(e.what()), std::string(text));            \
        }                                                                   \
    } while (false)
