#pragma once
// Real functions of one real variable as trees of small nodes: constants, the identity, sums,
// differences, products, quotients and negations. Every node evaluates at a position, says which
// positions and which range of abscissae it admits, builds its derivative as a new tree and
// clones itself. Operands are shared: no operation of a tree changes its operands, and a setter
// on a node is seen by every tree that holds it.
//
// A position (Stelle) is an abscissa with a side, so that a piecewise function can be asked for
// its left-sided or right-sided value at a jump.
//
// An empty operand (a null shared pointer handed to a constructor or setter) evaluates to
// not-a-number, admits no position and has an empty range, so that a half-built tree gives
// visible nonsense instead of a crash.
#include <memory>

namespace KSFkt {

class Funktion;
using FunktionPtr = std::shared_ptr<Funktion>;

class Punkt {
public:
    Punkt() = default;
    Punkt(double x, double y) : m_x(x), m_y(y) {}
    void Init(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

class Stelle {
public:
    Stelle(double abscissa, bool rightSided) : m_abscissa(abscissa), m_right(rightSided) {}
    void Init(double abscissa, bool rightSided)
    {
        m_abscissa = abscissa;
        m_right = rightSided;
    }
    double Wert() const { return m_abscissa; }
    bool IstRechteStelle() const { return m_right; }
    bool IstLinkeStelle() const { return !m_right; }

private:
    double m_abscissa;
    bool m_right;
};

class Funktion {
public:
    Funktion() = default;
    Funktion(const Funktion&) = default;
    Funktion& operator=(const Funktion&) = default;
    virtual ~Funktion();

    // The default test admits every position that has room on the side it comes from within
    // -cINFINITE .. +cINFINITE.
    virtual bool IstZulaessig(const Stelle& s) const;
    virtual FunktionPtr Ableitung() const = 0;
    // A new node of the same class sharing this node's operands; the caller owns it.
    virtual std::unique_ptr<Funktion> Clone() const = 0;

    // The value at s; admissibility is not consulted.
    double operator()(const Stelle& s) const { return Funktionswert(s); }
    double ZulaessigMinX() const;
    double ZulaessigMaxX() const;

    // The same for a shared operand that may be empty.
    static double WertVon(const FunktionPtr& f, const Stelle& s);
    static bool Zulaessig(const FunktionPtr& f, const Stelle& s);
    static FunktionPtr AbleitungVon(const FunktionPtr& f);
    static double MinXVon(const FunktionPtr& f);
    static double MaxXVon(const FunktionPtr& f);

protected:
    virtual double Funktionswert(const Stelle& s) const = 0;
    // Raise m to the smallest admissible abscissa / lower it to the largest.
    virtual void CalcZulaessigMinX(double& m) const;
    virtual void CalcZulaessigMaxX(double& m) const;
};

class Konstante : public Funktion {
public:
    Konstante() = default;
    explicit Konstante(double value) : m_value(value) {}
    static FunktionPtr Create();
    static FunktionPtr Create(double value);

    void SetWert(double value) { m_value = value; }
    double GetWert() const { return m_value; }

    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;

private:
    double m_value = 0.0;
};

class X : public Funktion {
public:
    X() = default;
    static FunktionPtr Create();

    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

class UnaryBase : public Funktion {
public:
    UnaryBase();
    explicit UnaryBase(FunktionPtr inner);
    explicit UnaryBase(const Funktion& inner);

    const FunktionPtr& FktFuerX() const { return m_inner; }
    void SetFunktionFuerX(FunktionPtr inner) { m_inner = std::move(inner); }

    FunktionPtr Ableitung() const override = 0;
    std::unique_ptr<Funktion> Clone() const override = 0;

protected:
    double Funktionswert(const Stelle& s) const override = 0;
    void CalcZulaessigMinX(double& m) const override;
    void CalcZulaessigMaxX(double& m) const override;

private:
    FunktionPtr m_inner;
};

class BinaryBase : public Funktion {
public:
    BinaryBase(FunktionPtr left, FunktionPtr right);
    BinaryBase(const Funktion& left, FunktionPtr right);
    BinaryBase(FunktionPtr left, const Funktion& right);
    BinaryBase(const Funktion& left, const Funktion& right);

    const FunktionPtr& FktLinks() const { return m_left; }
    const FunktionPtr& FktRechts() const { return m_right; }
    void SetFunktionLinks(FunktionPtr f) { m_left = std::move(f); }
    void SetFunktionLinks(const Funktion& f);
    void SetFunktionRechts(FunktionPtr f) { m_right = std::move(f); }
    void SetFunktionRechts(const Funktion& f);

    // Admissible when the left operand admits s and then the right one does.
    bool IstZulaessig(const Stelle& s) const override;

protected:
    void CalcZulaessigMinX(double& m) const override;
    void CalcZulaessigMaxX(double& m) const override;

private:
    FunktionPtr m_left;
    FunktionPtr m_right;
};

// The factories and the clone of a binary node class, shared through its own type.
template <typename Node>
class BinaryNode : public BinaryBase {
public:
    using BinaryBase::BinaryBase;
    static FunktionPtr Create(FunktionPtr left, FunktionPtr right)
    {
        return std::make_shared<Node>(std::move(left), std::move(right));
    }
    static FunktionPtr Create(const Funktion& left, FunktionPtr right)
    {
        return std::make_shared<Node>(left, std::move(right));
    }
    static FunktionPtr Create(FunktionPtr left, const Funktion& right)
    {
        return std::make_shared<Node>(std::move(left), right);
    }
    static FunktionPtr Create(const Funktion& left, const Funktion& right)
    {
        return std::make_shared<Node>(left, right);
    }
    std::unique_ptr<Funktion> Clone() const override
    {
        return std::make_unique<Node>(static_cast<const Node&>(*this));
    }
};

class Summe : public BinaryNode<Summe> {
public:
    using BinaryNode::BinaryNode;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

class Differenz : public BinaryNode<Differenz> {
public:
    using BinaryNode::BinaryNode;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

class Produkt : public BinaryNode<Produkt> {
public:
    using BinaryNode::BinaryNode;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

// A quotient also refuses the positions where its denominator is within the tolerance of 0, and
// gives +-cINFINITE there.
class Quotient : public BinaryNode<Quotient> {
public:
    using BinaryNode::BinaryNode;
    bool IstZulaessig(const Stelle& s) const override;
    FunktionPtr Ableitung() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

class Negation : public UnaryBase {
public:
    explicit Negation(FunktionPtr inner) : UnaryBase(std::move(inner)) {}
    explicit Negation(const Funktion& inner) : UnaryBase(inner) {}
    static FunktionPtr Create(FunktionPtr inner);
    static FunktionPtr Create(const Funktion& inner);

    FunktionPtr Ableitung() const override;
    std::unique_ptr<Funktion> Clone() const override;

protected:
    double Funktionswert(const Stelle& s) const override;
};

FunktionPtr operator+(const FunktionPtr& a, const FunktionPtr& b);
FunktionPtr operator-(const FunktionPtr& a, const FunktionPtr& b);
FunktionPtr operator*(const FunktionPtr& a, const FunktionPtr& b);
FunktionPtr operator/(const FunktionPtr& a, const FunktionPtr& b);
FunktionPtr operator-(const FunktionPtr& a);

} // namespace KSFkt

namespace KS {

// Tolerant comparisons of positions with the process-wide tolerance EpsDouble, read at each call.
// At one abscissa a left-sided position comes before the point itself and a right-sided one
// after it; two positions are equal only when they also have the same side.
bool Equal(const KSFkt::Stelle& a, const KSFkt::Stelle& b);
bool NotEqual(const KSFkt::Stelle& a, const KSFkt::Stelle& b);
bool Less(const KSFkt::Stelle& a, const KSFkt::Stelle& b);
bool LessEqual(const KSFkt::Stelle& a, const KSFkt::Stelle& b);
bool Greater(const KSFkt::Stelle& a, const KSFkt::Stelle& b);
bool GreaterEqual(const KSFkt::Stelle& a, const KSFkt::Stelle& b);

// Against a plain number, which stands for the point itself; Equal ignores the side.
bool Equal(const KSFkt::Stelle& a, double v);
bool NotEqual(const KSFkt::Stelle& a, double v);
bool Less(const KSFkt::Stelle& a, double v);
bool LessEqual(const KSFkt::Stelle& a, double v);
bool Greater(const KSFkt::Stelle& a, double v);
bool GreaterEqual(const KSFkt::Stelle& a, double v);

bool Equal(double v, const KSFkt::Stelle& b);
bool NotEqual(double v, const KSFkt::Stelle& b);
bool Less(double v, const KSFkt::Stelle& b);
bool LessEqual(double v, const KSFkt::Stelle& b);
bool Greater(double v, const KSFkt::Stelle& b);
bool GreaterEqual(double v, const KSFkt::Stelle& b);

} // namespace KS
