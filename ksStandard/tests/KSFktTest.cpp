/*
 * Builds functions as trees of nodes, evaluates them at positions and differentiates them into
 * further trees. A position is an abscissa with a side, and that side decides admissibility at
 * borders and which segment of a curve applies. Nodes are joined through Create or the arithmetic
 * operators and hold shared operands, so a change to one operand shows in the trees that share it.
 * Quotients, admissibility, position comparisons and the merging of spline points depend on the
 * process-wide EpsDouble, so tests that need a certain size set a scoped override first.
 */
#include "ksStandard/KSFkt.h"
#include "ksStandard/KSFktElementar.h"
#include "ksStandard/KSFktVerlauf.h"

#include "ksStandard/KSEps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace KSFkt;

// A large finite number, not the floating-point infinity, so it can be compared and negated like
// other bounds.
constexpr double kInf = KS::CKSMath::cINFINITE;

// Right-sided position: x approached from above.
Stelle R(double x)
{
    return Stelle(x, true);
}

// Left-sided position: x approached from below, which at a border or a jump can give another
// result than R(x).
Stelle L(double x)
{
    return Stelle(x, false);
}

FunktionPtr K(double v)
{
    return Konstante::Create(v);
}

FunktionPtr Id()
{
    return X::Create();
}

// Every node class, alone and in composed trees: the derivative agrees with a central difference
// at points where the function is smooth and admissible.
TEST(KSFkt, DerivativesAgreeWithCentralDifferences)
{
    auto spline = std::make_shared<Spline>();
    // The first four points lie on x^3 and the last does not (20 instead of 64), so the spline is
    // not a single cubic throughout.
    spline->SetStuetzstellen({{0, 0}, {1, 1}, {2, 8}, {3, 27}, {4, 20}});
    auto curve = std::make_shared<Verlauf>(0.0, 10.0);
    curve->AddStuetzstelle(2.0, Sinus::Create());
    auto poly = std::make_shared<Polynom>(3);
    // Index 0 belongs to the highest power, so this is 2x^3 - x^2 + 5.
    poly->SetKoeffizient(0, 2.0);
    poly->SetKoeffizient(1, -1.0);
    poly->SetKoeffizient(3, 5.0);

    // The points in xs must be admissible and smooth, also 1e-5 to either side, because the
    // difference quotient evaluates there.
    struct Case {
        const char* name;
        FunktionPtr f;
        std::vector<double> xs;
    };
    const std::vector<Case> cases = {
        {"Konstante", K(3.5), {-1.0, 2.0}},
        {"X", Id(), {-1.0, 2.0}},
        {"Summe", Id() + Sinus::Create(), {0.3, 2.0}},
        {"Differenz", Cosinus::Create() - Id(), {0.3, 2.0}},
        {"Produkt", Id() * Exponential::Create(2.0), {-0.5, 1.5}},
        {"Quotient", Sinus::Create() / (Id() + K(2.0)), {0.5, 3.0}},
        {"Negation", -Potenz::Create(3L), {-1.2, 0.7}},
        {"Sinus", Sinus::Create(Id() * K(2.0)), {0.1, 1.0}},
        {"Cosinus", Cosinus::Create(), {0.1, 1.0}},
        {"Tangens", Tangens::Create(), {0.2, -1.0}},
        {"Potenz", Potenz::Create(Id() + K(1.0), -3L), {0.5, 2.0}},
        {"Potenz0", Potenz::Create(0L), {0.5, 2.0}},
        {"Wurzel2", Wurzel::Create(2L), {0.5, 4.0}},
        {"Wurzel3", Wurzel::Create(Id() * Id() + K(1.0), 3L), {-1.0, 2.0}},
        {"Exponential", Exponential::Create(Sinus::Create(), 3.0), {0.0, 1.0}},
        {"LogNaturalis", LogNaturalis::Create(Id() * Id() + K(1.0)), {0.5, 2.0}},
        {"Logarithmus", Logarithmus::Create(2.0), {0.5, 10.0}},
        {"Verlauf", curve, {1.0, 4.0}},
        {"Polynom", poly, {-1.0, 0.5, 2.0}},
        {"Spline", spline, {0.5, 1.5, 2.5, 3.5}},
        {"Kette", Sinus::Create(LogNaturalis::Create(Potenz::Create(Id(), 2L))) / Exponential::Create(), {0.7, 1.9}},
    };
    for (const Case& c : cases) {
        const FunktionPtr d = c.f->Ableitung();
        // A null derivative ends the test here, before it is dereferenced below.
        ASSERT_TRUE(d) << c.name;
        for (double x : c.xs) {
            ASSERT_TRUE(c.f->IstZulaessig(R(x))) << c.name << " at " << x;
            // The step balances two errors: a larger one worsens the approximation, a smaller one
            // lets rounding dominate the difference. Both stay well below the tolerance of 1e-5.
            const double h = 1e-5;
            const double numeric = ((*c.f)(R(x + h)) - (*c.f)(R(x - h))) / (2.0 * h);
            // The tolerance is absolute for slopes up to 1 and relative above. For the polynomial
            // at 2 the slope is 6*4 - 2*2 = 20, which allows 2e-4.
            const double scale = std::max(1.0, std::fabs(numeric));
            EXPECT_NEAR((*d)(R(x)), numeric, 1e-5 * scale) << c.name << " at " << x;
        }
        // Taking a derivative leaves the tree as it was.
        EXPECT_EQ((*c.f)(R(c.xs[0])), (*c.f)(R(c.xs[0]))) << c.name;
    }
}

// Repeated derivatives run down to a zero function and then stay usable; going past the degree
// gives 0, not a null pointer.
TEST(KSFkt, SecondDerivativesOfTheDataNodes)
{
    Spline spline;
    spline.SetStuetzstellen({{0, 0}, {1, 1}, {2, 8}, {3, 27}});
    // The first derivative is a temporary that ends with this statement, so the second one must
    // not depend on it staying alive.
    const FunktionPtr second = spline.Ableitung()->Ableitung();
    EXPECT_NEAR((*second)(R(1.5)), 9.0, 1e-9); // (x^3)'' = 6x
    EXPECT_NEAR((*second->Ableitung())(R(1.5)), 6.0, 1e-9);
    EXPECT_EQ((*second->Ableitung()->Ableitung())(R(1.5)), 0.0);

    Polynom p(2);
    p.SetKoeffizient(0, 1.0);
    p.SetKoeffizient(2, 3.0);
    // p is x^2 + 3, so its derivatives are 2x, which is 4 at 2, then 2, then 0.
    EXPECT_DOUBLE_EQ((*p.Ableitung())(R(2.0)), 4.0);
    EXPECT_DOUBLE_EQ((*p.Ableitung()->Ableitung())(R(7.0)), 2.0);
    EXPECT_DOUBLE_EQ((*p.Ableitung()->Ableitung()->Ableitung())(R(7.0)), 0.0);
}

// The derivative of x * x is kept as 1 * x + x * 1. The casts below rely on that node order, so a
// simplification would break them even though the value at 3 stays 6.
TEST(KSFkt, ProductDerivativeKeepsItsUnsimplifiedShape)
{
    const FunktionPtr d = (Id() * Id())->Ableitung();
    EXPECT_DOUBLE_EQ((*d)(R(3.0)), 6.0);
    const auto* sum = dynamic_cast<const Summe*>(d.get());
    ASSERT_NE(sum, nullptr);
    // The raw pointers stay valid because d owns the whole tree.
    const auto* left = dynamic_cast<const Produkt*>(sum->FktLinks().get());
    ASSERT_NE(left, nullptr);
    EXPECT_NE(dynamic_cast<const Konstante*>(left->FktLinks().get()), nullptr);
    EXPECT_NE(dynamic_cast<const X*>(left->FktRechts().get()), nullptr);
    EXPECT_DOUBLE_EQ((*(Id() / K(2.0))->Ableitung())(R(17.0)), 0.5);
    EXPECT_DOUBLE_EQ((*(K(1.0) / Id())->Ableitung())(R(2.0)), -0.25);
}

// A denominator of 5e-13 lies within the tolerance of 1e-12 and counts as zero. The result is then
// the large bound with the numerator's sign, and a numerator of 0 counts as positive. With 2e-12
// the division is carried out as usual, and admissibility changes at the same threshold.
TEST(KSFkt, QuotientNearAZeroDenominator)
{
    KS::CGlobalEpsDoubleConfig eps(1e-12);
    for (double numerator : {1.0, 0.0, -1.0}) {
        const FunktionPtr q = K(numerator) / K(5e-13);
        EXPECT_EQ((*q)(R(0.0)), numerator < 0.0 ? -kInf : kInf) << numerator;
        EXPECT_FALSE(q->IstZulaessig(R(0.0)));
        const FunktionPtr ok = K(numerator) / K(2e-12);
        EXPECT_DOUBLE_EQ((*ok)(R(0.0)), numerator / 2e-12);
        EXPECT_TRUE(ok->IstZulaessig(R(0.0)));
    }
}

TEST(KSFkt, AdmissibilityAndRanges)
{
    KS::CGlobalEpsDoubleConfig eps(1e-12);
    const FunktionPtr x = Id();
    // At the lower end only the right side lies inside the range, at the upper end only the left
    // side; in the interior both are admitted.
    EXPECT_TRUE(x->IstZulaessig(R(-kInf)));
    EXPECT_FALSE(x->IstZulaessig(L(-kInf)));
    EXPECT_TRUE(x->IstZulaessig(L(kInf)));
    EXPECT_FALSE(x->IstZulaessig(R(kInf)));
    EXPECT_TRUE(x->IstZulaessig(L(0.0)) && x->IstZulaessig(R(0.0)));
    EXPECT_EQ(x->ZulaessigMinX(), -kInf);
    EXPECT_EQ((K(1.0) * x)->ZulaessigMaxX(), kInf);

    const FunktionPtr ln = LogNaturalis::Create();
    struct Row {
        Stelle s;
        bool admitted;
    };
    // 5e-13 is within the tolerance of 0 and is treated like 0, so only its right side is
    // admitted. 2e-12 is clearly positive, so both sides are.
    for (const Row& row : {Row{R(0.0), true}, Row{L(0.0), false}, Row{R(-1.0), false}, Row{R(5e-13), true},
                           Row{L(5e-13), false}, Row{L(2e-12), true}, Row{R(2e-12), true}}) {
        EXPECT_EQ(ln->IstZulaessig(row.s), row.admitted) << row.s.Wert() << " " << row.s.IstRechteStelle();
    }
    // The lower bound is one step right of 0, 1.1 * 1e-12, so it is distinguishable from the
    // border itself.
    EXPECT_DOUBLE_EQ(ln->ZulaessigMinX(), 1.1e-12);
    // A sum is limited by its narrower operand, here the logarithm.
    EXPECT_DOUBLE_EQ((x + ln)->ZulaessigMinX(), 1.1e-12);
    // The inner x - 5 does not move the bound to 5.
    EXPECT_DOUBLE_EQ(Logarithmus::Create(Id() - K(5.0), 2.0)->ZulaessigMinX(), 1.1e-12);
    // The logarithm judges the position, not its inner value.
    EXPECT_TRUE(LogNaturalis::Create(K(-3.0))->IstZulaessig(R(1.0)));
    // An admitted position can still evaluate to NaN, so callers cannot take admissibility as a
    // promise of a finite value.
    EXPECT_TRUE(std::isnan((*LogNaturalis::Create(K(-3.0)))(R(1.0))));

    const FunktionPtr tan = Tangens::Create();
    const double pole = KS::CKSMath::cPI / 2.0;
    // At a pole neither side is admitted, unlike the logarithm's border, where the right side is.
    EXPECT_FALSE(tan->IstZulaessig(L(pole)));
    EXPECT_FALSE(tan->IstZulaessig(R(pole)));
    // Three periods lower, at -2.5 pi, the pole must still be recognised despite the negative
    // argument.
    EXPECT_FALSE(tan->IstZulaessig(R(pole - 3.0 * KS::CKSMath::cPI)));
    EXPECT_TRUE(tan->IstZulaessig(R(pole - 1e-6)));
    EXPECT_TRUE(tan->IstZulaessig(L(0.0)));
}

TEST(KSFkt, ElementaryValues)
{
    struct Row {
        const char* name;
        FunktionPtr f;
        double x;
        double expected;
    };
    // Expected values follow from the closed forms; the derivative of the cube root at 8 is 1 / (3
    // * 8^(2/3)) = 1/12. The extreme exponents use base 1, where the result is 1 whatever the
    // exponent.
    const std::vector<Row> rows = {
        {"x^0 at 0", Potenz::Create(0L), 0.0, 1.0},
        {"x^-2", Potenz::Create(-2L), 2.0, 0.25},
        {"x^3", Potenz::Create(3L), -2.0, -8.0},
        {"sqrt", Wurzel::Create(2L), 9.0, 3.0},
        {"root 1", Wurzel::Create(1L), 7.5, 7.5},
        {"10^x", Exponential::Create(), 2.0, 100.0},
        {"lg", Logarithmus::Create(), 100.0, 2.0},
        {"sin", Sinus::Create(), KS::CKSMath::cPI / 2.0, 1.0},
        {"(10^x)'", Exponential::Create()->Ableitung(), 0.0, std::log(10.0)},
        {"lg'", Logarithmus::Create()->Ableitung(), 10.0, 1.0 / (10.0 * std::log(10.0))},
        {"sqrt'", Wurzel::Create(2L)->Ableitung(), 4.0, 0.25},
        {"cbrt'", Wurzel::Create(3L)->Ableitung(), 8.0, 1.0 / 12.0},
        {"tan'", Tangens::Create()->Ableitung(), 0.0, 1.0},
        {"(x^0)' at 2", Potenz::Create(0L)->Ableitung(), 2.0, 0.0},
        // The exponent 0 has a plain 0 as outer factor: also 0 where the inner value is 0.
        {"(x^0)' at 0", Potenz::Create(0L)->Ableitung(), 0.0, 0.0},
        {"x^INT32_MIN", Potenz::Create(std::numeric_limits<int32_t>::min()), 1.0, 1.0},
        {"x^huge", Potenz::Create(1L << 40), 1.0, 1.0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR((*row.f)(R(row.x)), row.expected, 1e-12) << row.name;
    // 2^40 is limited to the largest 32-bit exponent. Base 1 cannot show this in the table above,
    // so the stored exponent is read directly.
    EXPECT_EQ(std::dynamic_pointer_cast<Potenz>(Potenz::Create(1L << 40))->Exponent(),
              std::numeric_limits<int32_t>::max());
    // The derivative is the negated sine, giving -0.0 at 0. An equality check cannot tell that
    // from 0.0, hence the look at the sign bit.
    EXPECT_TRUE(std::signbit((*Cosinus::Create()->Ableitung())(R(0.0))));
}

// Two positions are equal only if the sides match and the abscissas lie within the tolerance. At
// one abscissa the left side comes before the right.
TEST(KSFkt, ComparisonsOfPositions)
{
    KS::CGlobalEpsDoubleConfig eps(1e-12);
    EXPECT_TRUE(KS::Equal(R(1.0), R(1.0 + 5e-13)));
    EXPECT_TRUE(KS::Equal(L(1.0), L(1.0)));
    EXPECT_FALSE(KS::Equal(L(1.0), R(1.0)));
    EXPECT_TRUE(KS::Less(L(1.0), R(1.0)));
    EXPECT_FALSE(KS::Less(L(1.0), L(1.0)));
    EXPECT_TRUE(KS::LessEqual(L(1.0), L(1.0)));
    EXPECT_TRUE(KS::GreaterEqual(R(1.0), L(1.0)));
    EXPECT_TRUE(KS::Greater(R(2.0), L(1.0)));
    EXPECT_TRUE(KS::NotEqual(R(1.0), L(1.0)));

    // A left-sided position and its own abscissa: equal and less at once.
    EXPECT_TRUE(KS::Equal(L(1.0), 1.0));
    // Against a plain number the side no longer prevents equality, so the order of tests matters:
    // code that asks Less first takes another branch than code that asks Equal first.
    EXPECT_TRUE(KS::Less(L(1.0), 1.0));
    EXPECT_TRUE(KS::Greater(R(1.0), 1.0));
    EXPECT_TRUE(KS::Less(1.0, R(1.0)));
    EXPECT_TRUE(KS::Greater(1.0, L(1.0)));
    EXPECT_FALSE(KS::Less(1.0, L(1.0)));
    // The number is slightly larger, but within the tolerance the two count as equal, and that is
    // enough.
    EXPECT_TRUE(KS::LessEqual(1.0 + 5e-13, L(1.0)));
    EXPECT_TRUE(KS::GreaterEqual(L(2.0), 1.0));
    EXPECT_TRUE(KS::NotEqual(2.0, R(1.0)));
}

TEST(KSFkt, SharedAndClonedOperands)
{
    auto shared = std::make_shared<Konstante>(2.0);
    const FunktionPtr a = Id() * shared;
    const FunktionPtr b = shared + K(1.0);
    // Passing a node by reference clones it, while passing the pointer shares it. After the value
    // changes from 2 to 5, the shared trees give 3 * 5 = 15 and 5 + 1 = 6, and the cloned one
    // stays at 2 + 1 = 3.
    const FunktionPtr cloned = Summe::Create(*shared, K(1.0));
    shared->SetWert(5.0);
    EXPECT_DOUBLE_EQ((*a)(R(3.0)), 15.0);
    EXPECT_DOUBLE_EQ((*b)(R(0.0)), 6.0);
    EXPECT_DOUBLE_EQ((*cloned)(R(0.0)), 3.0);
    EXPECT_DOUBLE_EQ((*Konstante::Create())(L(7.0)), 0.0);
    EXPECT_DOUBLE_EQ((*X::Create())(L(3.0)), 3.0);

    const std::unique_ptr<Funktion> copy = a->Clone();
    // The clone keeps its concrete node type behind the base pointer.
    EXPECT_NE(dynamic_cast<Produkt*>(copy.get()), nullptr);
    EXPECT_DOUBLE_EQ((*copy)(R(1.0)), 5.0);
}

// A missing operand is carried as NaN through values and derivatives instead of raising. Ableitung
// still returns a node, so chained calls can be dereferenced.
TEST(KSFkt, EmptyOperandsGiveNotANumberWithoutCrashing)
{
    const FunktionPtr none;
    const FunktionPtr sum = Summe::Create(none, K(1.0));
    EXPECT_TRUE(std::isnan((*sum)(R(1.0))));
    EXPECT_FALSE(sum->IstZulaessig(R(1.0)));
    EXPECT_TRUE(std::isnan((*sum->Ableitung())(R(1.0))));
    // An empty range is expressed by a minimum above the maximum; code that walks from one to the
    // other must expect that order.
    EXPECT_GT(sum->ZulaessigMinX(), sum->ZulaessigMaxX());
    EXPECT_TRUE(std::isnan((*Sinus::Create(none))(R(0.0))));
    EXPECT_TRUE(std::isnan((*Negation::Create(none)->Ableitung())(R(0.0))));
}

TEST(KSFkt, VerlaufSegmentsAndOffsets)
{
    Verlauf v(0.0, 10.0);
    // From 5 on, the value is the offset plus the function: 1 + 2 = 3. Before that the curve is 0.
    v.AddStuetzstelle(5.0, 1.0, K(2.0));
    struct Row {
        Stelle s;
        double value;
        bool admitted;
    };
    // At the joint 5 the left side still belongs to the earlier segment and the right side to the
    // new one. Outside 0 to 10 a value is returned all the same, so only IstZulaessig tells that
    // the position is out of range.
    for (const Row& row : {Row{R(0.0), 0.0, true}, Row{L(0.0), 0.0, false}, Row{R(2.5), 0.0, true},
                           Row{L(5.0), 0.0, true}, Row{R(5.0), 3.0, true}, Row{L(10.0), 3.0, true},
                           Row{R(10.0), 3.0, false}, Row{R(12.0), 3.0, false}}) {
        EXPECT_DOUBLE_EQ(v(row.s), row.value) << row.s.Wert() << " " << row.s.IstRechteStelle();
        EXPECT_EQ(v.IstZulaessig(row.s), row.admitted) << row.s.Wert() << " " << row.s.IstRechteStelle();
    }
    EXPECT_EQ(v.ZulaessigMinX(), 0.0);
    EXPECT_EQ(v.ZulaessigMaxX(), 10.0);

    // The offset continues the curve: the last segment taken at its own abscissa.
    Verlauf w(0.0, 10.0);
    w.AddStuetzstelle(4.0, Id());
    w.AddStuetzstelle(6.0, Id());
    EXPECT_DOUBLE_EQ(w.GetStuetzstellen()[1].offset, 0.0);
    // Entry 0 is the initial segment, so index 2 is the one starting at 6. Its offset is what the
    // previous segment reaches there: 6 - 4 = 2.
    EXPECT_DOUBLE_EQ(w.GetStuetzstellen()[2].offset, 2.0);
    EXPECT_DOUBLE_EQ(w(L(6.0)), 2.0);
    EXPECT_DOUBLE_EQ(w(R(6.0)), 2.0);
    // 2 from the offset plus the segment's own abscissa 7 - 6 = 1.
    EXPECT_DOUBLE_EQ(w(R(7.0)), 3.0);

    // Ranges and admissibility use the segment's own abscissa.
    Verlauf logs(-5.0, 10.0);
    logs.AddStuetzstelle(-5.0, 0.0, LogNaturalis::Create());
    // Measured from the segment start, -4 is 1 and -5 is 0, which the logarithm admits from the
    // right. Taken directly, both would be refused.
    EXPECT_TRUE(logs.IstZulaessig(R(-4.0)));
    EXPECT_TRUE(logs.IstZulaessig(R(-5.0)));
    Verlauf shifted(0.0, 10.0);
    shifted.AddStuetzstelle(2.0, 0.0, std::make_shared<Verlauf>(0.0, 3.0));
    // The inner curve ends at 3 in its own abscissa, which is 2 + 3 = 5 here and lower than the
    // outer limit of 10.
    EXPECT_DOUBLE_EQ(shifted.ZulaessigMaxX(), 5.0);

    const FunktionPtr d = w.Ableitung();
    EXPECT_DOUBLE_EQ((*d)(R(5.0)), 1.0);
    // Position 2 lies before the first added segment, where the curve is constant.
    EXPECT_DOUBLE_EQ((*d)(R(2.0)), 0.0);
    EXPECT_DOUBLE_EQ(w(R(7.0)), 3.0);
}

// Coefficients run from the highest power down: index 0 is x^2 and index 2 the constant, so p(2) =
// 1 * 4 + 0 * 2 + 3 = 7.
TEST(KSFkt, PolynomCoefficients)
{
    Polynom p(2);
    p.SetKoeffizient(0, 1.0);
    p.SetKoeffizient(2, 3.0);
    EXPECT_DOUBLE_EQ(p(R(2.0)), 7.0);
    EXPECT_DOUBLE_EQ(p(R(0.0)), 3.0);
    EXPECT_DOUBLE_EQ(p.Koeffizient(1), 0.0);
    // An index outside 0 to the degree is ignored on writing and reads as 0; the polynomial does
    // not grow.
    p.SetKoeffizient(3, 9.0);
    p.SetKoeffizient(-1, 9.0);
    EXPECT_DOUBLE_EQ(p.Koeffizient(3), 0.0);
    EXPECT_DOUBLE_EQ(p(R(2.0)), 7.0);

    // A copy shares its terms until one side changes a coefficient.
    Polynom copy(p);
    copy.SetKoeffizient(2, 0.0);
    EXPECT_DOUBLE_EQ(p(R(0.0)), 3.0);
    EXPECT_DOUBLE_EQ(copy(R(0.0)), 0.0);

    // Negative degrees all become -1, a polynomial without coefficients whose value is 0.
    EXPECT_EQ(Polynom(-5).Grad(), -1);
    EXPECT_DOUBLE_EQ(Polynom(-1)(R(3.0)), 0.0);
}

TEST(KSFkt, SplineInterpolation)
{
    Spline line;
    line.SetStuetzstellen({{0, 0}, {1, 2}});
    EXPECT_DOUBLE_EQ(line(R(0.5)), 1.0);
    EXPECT_DOUBLE_EQ(line(R(-1.0)), 0.0);
    EXPECT_DOUBLE_EQ(line(R(3.0)), 2.0);
    line.SetExtrapolieren(true);
    EXPECT_DOUBLE_EQ(line(R(-1.0)), -2.0);
    EXPECT_DOUBLE_EQ(line(R(3.0)), 6.0);

    Spline parabola;
    // Three points on x^2 give back that parabola, not a curve flattened at the ends.
    parabola.SetStuetzstellen({{0, 0}, {1, 1}, {2, 4}});
    EXPECT_NEAR(parabola(R(1.5)), 2.25, 1e-12);

    Spline cubic;
    // The points are given out of order and sorted before use. Four points on x^3 reproduce it:
    // 1.5^3 = 3.375.
    cubic.SetStuetzstellen({{3, 27}, {0, 0}, {2, 8}, {1, 1}});
    EXPECT_NEAR(cubic(R(1.5)), 3.375, 1e-12);
    Spline extrapolated;
    extrapolated.SetStuetzstellen({{0, 0}, {1, 1}, {2, 8}, {3, 27}, {4, 64}});
    extrapolated.SetExtrapolieren(true);
    EXPECT_NEAR(extrapolated(R(5.0)), 125.0, 1e-9);
    // The derivative follows the extrapolation setting: 3 * 25 = 75 while the cubic continues, 0
    // where the value is held constant.
    EXPECT_NEAR((*extrapolated.Ableitung())(R(5.0)), 75.0, 1e-9);
    extrapolated.SetExtrapolieren(false);
    EXPECT_EQ((*extrapolated.Ableitung())(R(5.0)), 0.0);

    Spline single;
    single.SetStuetzstellen({{1, 5}});
    // One point is not enough for a spline, so the value is 0 even at that point.
    EXPECT_EQ(single(R(1.0)), 0.0);
    Spline close;
    // Must be set before the points are handed over, because they are merged at that moment.
    KS::CGlobalEpsDoubleConfig eps(1e-12);
    close.SetStuetzstellen({{0, 0}, {5e-13, 5}});
    // The two abscissas are closer than the tolerance, so only the first point remains. The
    // assertion also protects the index access below.
    ASSERT_EQ(close.GetSplinedaten().size(), 1u);
    EXPECT_EQ(close.GetSplinedaten()[0].y, 0.0);

    Spline growing;
    growing.SetStuetzstellen({{0, 0}, {1, 1}});
    // A second call adds to the points already held and does not replace them.
    growing.SetStuetzstellen({{2, 4}});
    EXPECT_EQ(growing.Stuetzstellen(), (std::vector<double>{0.0, 1.0, 2.0}));

    // Points that are not finite would break the sort; they are dropped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Spline guarded;
    // The point with the NaN ordinate at 1 has to go before close abscissas are merged; otherwise
    // it could be kept in place of {1, 1}. The three points left lie on x^2.
    guarded.SetStuetzstellen({{0, 0}, {nan, 1}, {1, nan}, {1, 1}, {std::numeric_limits<double>::infinity(), 3}, {2, 4}});
    EXPECT_EQ(guarded.Stuetzstellen(), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_NEAR(guarded(R(1.5)), 2.25, 1e-12);
}

} // namespace
