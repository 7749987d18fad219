#pragma once
// The elementary functions as nodes of the function trees: an integer power, an n-th root,
// b to the power f, the natural logarithm and the logarithm to a base, sine, cosine and tangent
// (radians). Each applies to its inner function, the identity when none is given, and builds its
// derivative by the chain rule.
#include "ksStandard/KSFkt.h"

#include <cstdint>

namespace KSFkt {

// The clone and the factories of a unary node class over its own constructors.
template <typename Node>
class UnaryNode : public UnaryBase {
public:
    using UnaryBase::UnaryBase;
    template <typename... Args>
    static FunktionPtr Create(Args&&... args)
    {
        return std::make_shared<Node>(std::forward<Args>(args)...);
    }
    std::unique_ptr<Funktion> Clone() const override
    {
        return std::make_unique<Node>(static_cast<const Node&>(*this));
    }
};

class Sinus : public UnaryNode<Sinus> {
public:
    Sinus() = default;
    explicit Sinus(FunktionPtr inner) : UnaryNode(std::move(inner)) {}
    explicit Sinus(const Funktion& inner) : UnaryNode(inner) {}
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

class Cosinus : public UnaryNode<Cosinus> {
public:
    Cosinus() = default;
    explicit Cosinus(FunktionPtr inner) : UnaryNode(std::move(inner)) {}
    explicit Cosinus(const Funktion& inner) : UnaryNode(inner) {}
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

// Refuses the positions within the tolerance of a pole (pi/2 + k pi), from either side.
class Tangens : public UnaryNode<Tangens> {
public:
    Tangens() = default;
    explicit Tangens(FunktionPtr inner) : UnaryNode(std::move(inner)) {}
    explicit Tangens(const Funktion& inner) : UnaryNode(inner) {}
    bool IstZulaessig(const Stelle& s) const override;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

// Exponents are 32-bit; a long beyond that range is taken at the nearest end.
class Potenz : public UnaryNode<Potenz> {
public:
    Potenz() = default;
    explicit Potenz(long exponent);
    Potenz(FunktionPtr inner, long exponent);
    Potenz(const Funktion& inner, long exponent);

    int32_t Exponent() const { return m_exponent; }
    void SetExponent(long exponent);
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    int32_t m_exponent = 1;
};

class Wurzel : public UnaryNode<Wurzel> {
public:
    Wurzel() = default;
    explicit Wurzel(long rootExponent);
    Wurzel(FunktionPtr inner, long rootExponent);
    Wurzel(const Funktion& inner, long rootExponent);

    int32_t Wurzelexponent() const { return m_rootExponent; }
    void SetWurzelexponent(long rootExponent);
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    int32_t m_rootExponent = 1;
};

class Exponential : public UnaryNode<Exponential> {
public:
    Exponential() = default;
    explicit Exponential(double base) : m_base(base) {}
    Exponential(FunktionPtr inner, double base) : UnaryNode(std::move(inner)), m_base(base) {}
    Exponential(const Funktion& inner, double base) : UnaryNode(inner), m_base(base) {}

    double Basis() const { return m_base; }
    void SetBasis(double base) { m_base = base; }
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    double m_base = 10.0;
};

// The logarithms admit the abscissae above 0 and the right-sided position at 0, judged on the
// position itself; their range starts just above 0 whatever the inner function.
class LogNaturalis : public UnaryNode<LogNaturalis> {
public:
    LogNaturalis() = default;
    explicit LogNaturalis(FunktionPtr inner) : UnaryNode(std::move(inner)) {}
    explicit LogNaturalis(const Funktion& inner) : UnaryNode(inner) {}
    bool IstZulaessig(const Stelle& s) const override;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
    void CalcZulaessigMinX(double& m) const override;
};

class Logarithmus : public UnaryNode<Logarithmus> {
public:
    Logarithmus() = default;
    explicit Logarithmus(double base) : m_base(base) {}
    Logarithmus(FunktionPtr inner, double base) : UnaryNode(std::move(inner)), m_base(base) {}
    Logarithmus(const Funktion& inner, double base) : UnaryNode(inner), m_base(base) {}

    double Basis() const { return m_base; }
    void SetBasis(double base) { m_base = base; }
    bool IstZulaessig(const Stelle& s) const override;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
    void CalcZulaessigMinX(double& m) const override;

private:
    double m_base = 10.0;
};

} // namespace KSFkt
