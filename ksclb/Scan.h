#pragma once
/* The scanner: turns 8-bit characters from a caller's source into tokens (identifiers and
 * keywords, numbers, character literals, strings, operators, line ends, the end), with the row
 * and column of each token. Flags and kinds are described in Scan.cpp. */
#include "ksclb/KsApi.h"

#ifdef __cplusplus
#include <cstdio>
#include <vector>
#endif

/* The next character of the input as an int; 0 or -1 at the end. */
typedef int (*KS_SCAN_GETCHAR)(void);
/* Called for identifiers, keywords and the tokens of single characters; its result is the
 * token's user value. */
typedef long (*KS_SCAN_USERFN)(void);

typedef struct KSScanToken {
    char text[4096];
    double real;
    long integer;
    long row;
    long column;
    long user;
} KSScanToken;

#ifdef __cplusplus

/* A character source object (the calculator reads its expression through one). */
class KSCLB_CXX_API IKSScannerGetChar {
public:
    virtual int GetChar() = 0;
    virtual ~IKSScannerGetChar() = default;
};

class KSCLB_CXX_API CKSScanner {
public:
    CKSScanner(KS_SCAN_GETCHAR source, KS_SCAN_USERFN user, unsigned long flags, const char** keywords);
    CKSScanner(IKSScannerGetChar* source, unsigned long flags, const char** keywords);
    ~CKSScanner();
    CKSScanner(const CKSScanner&) = delete;
    CKSScanner& operator=(const CKSScanner&) = delete;

    void Reset();
    int Token(int& kind, KSScanToken& token);
    void Character(int& cls, char& c, bool skipComments);

private:
    void Init(const char** keywords);
    void ReadChar();
    int Kind(int c) const;
    bool IsLetter(int c) const;
    bool IsWordChar(int c) const;
    void Append(KSScanToken& token, size_t& length, int c, int overflowError);
    void Identifier(int& kind, KSScanToken& token);
    void Number(int& kind, KSScanToken& token, bool negative, bool point);
    void CharLiteral(KSScanToken& token);
    void String(KSScanToken& token);
    void BackQuoted(KSScanToken& token);
    void SkipBlockComment();
    void SkipLine();
    long FindKeyword(const char* word) const;
    int Compare(const char* a, const char* b) const;
    void Trace(int kind, const KSScanToken& token);

    KS_SCAN_GETCHAR m_sourceFn = nullptr;
    IKSScannerGetChar* m_sourceObject = nullptr;
    KS_SCAN_USERFN m_userFn = nullptr;
    int m_saved = ' ';
    bool m_pendingPoint = false;
    unsigned long m_flags;
    const char** m_keywords = nullptr;
    long m_row = 0;
    long m_column = -1;
    long m_traceNumber = 0;
    long m_keywordCount = 0;
    std::vector<long> m_keywordOrder;
    FILE* m_trace = nullptr;
    int m_current = ' ';
    int m_previous = ' ';
    int m_error = 0;
};

#else
typedef struct CKSScanner CKSScanner;
#endif

KSCLB_API CKSScanner* scan_open(KS_SCAN_GETCHAR source, unsigned long flags, const char** keywords);
KSCLB_API CKSScanner* scan_open_with_userdata(KS_SCAN_GETCHAR source, KS_SCAN_USERFN user,
                                              unsigned long flags, const char** keywords);
KSCLB_API void scan_close(CKSScanner* scanner);
KSCLB_API CKSScanner* scan_reset(CKSScanner* scanner);
/* 0 when the token is complete, else an error code; -1 for a missing argument. */
KSCLB_API int scan_token(CKSScanner* scanner, int* kind, KSScanToken* token);
KSCLB_API void scan_character(CKSScanner* scanner, int* cls, char* c);
KSCLB_API void scan_character_ex(CKSScanner* scanner, int* cls, char* c);
