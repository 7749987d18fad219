#pragma once
// The expression calculator: numbers, + - * / ^, comparisons, AND OR NOT, c ? a : b, the
// functions SIN COS TAN COT ASN ACS ATN ACT (degrees) ABS SQRT EXP LGT LOG MIN MAX and PI; and
// texts with embedded expressions "[!expression]" or "[!expression(.decimals)]".
#include "ksclb/KsApi.h"

class KSCLB_CXX_API CKSCalculatorError {
public:
    enum CalculatorErrorType {
        CALC_ERR_NONE = 0,
        CALC_ERR_SYNTAX = 1,
        CALC_ERR_LEFT_PARENTHESIS = 2,
        CALC_ERR_RIGHT_PARENTHESIS = 3,
        CALC_ERR_COMMA = 4,
        CALC_ERR_PARAMETER = 5,
        CALC_ERR_PARAMETER2 = 6,
        CALC_ERR_ELSE = 7,
        CALC_ERR_8 = 8,
        CALC_ERR_9 = 9,
        CALC_ERR_10 = 10,
        CALC_ERR_UNKNOWN_VARIABLE = 11,
        CALC_ERR_UNKNOWN_FUNCTION = 12,
        CALC_ERR_13 = 13,
        CALC_ERR_NEGATIVE_BASE = 14,
        CALC_ERR_TOO_LARGE = 15,
        CALC_ERR_DIVISION_BY_ZERO = 16,
        CALC_ERR_NEGATIVE_ROOT = 17,
    };

    CKSCalculatorError() = default;
    CKSCalculatorError(CalculatorErrorType type, long row, long column) : m_type(type), m_row(row), m_column(column) {}

    CalculatorErrorType GetErrorType() const { return m_type; }
    void SetErrorType(CalculatorErrorType type) { m_type = type; }
    long GetErrorRow() const { return m_row; }
    void SetErrorRow(long row) { m_row = row; }
    long GetErrorColumn() const { return m_column; }
    void SetErrorColumn(long column) { m_column = column; }
    // The type's text, at most size-1 characters.
    void GetMessageString(char* buffer, long size) const;

private:
    CalculatorErrorType m_type = CALC_ERR_NONE;
    long m_row = 0;
    long m_column = 0;
};

class CKSCalculatorImpl;

class KSCLB_CXX_API CKSCalculator {
public:
    CKSCalculator();
    ~CKSCalculator();
    CKSCalculator(const CKSCalculator&) = delete;
    CKSCalculator& operator=(const CKSCalculator&) = delete;

    // The decimal places of every result, for all calculators (0: no rounding); -1 reads them
    // from [Calculator] Nachkommastellen of ks.ksini.
    static void Init(long decimals);
    bool Calculate(const char* expression, double* result);
    bool CalculateStringExpression(const char* text, char* output, long size);
    const CKSCalculatorError& GetLastError() const;

private:
    CKSCalculatorImpl* m_impl;
};

KSCLB_API long calc_init(long decimals);
KSCLB_API void calc_expression(const char* expression, double* result, bool* ok);
KSCLB_API void calc_string_expression(const char* text, char* output, long size, bool* ok);
