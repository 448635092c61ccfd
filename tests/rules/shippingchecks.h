/*
 * Test tables can keep a plain double column and put kEmpty where no result is expected;
 * KV_COMPARE_OPT then chooses between a check for emptiness and a comparison of the value.
 */
#pragma once
// Checks shared by the shipping, cost and payment rule tests: an optional figure against an
// expected value, where NaN in a table stands for "empty".
#include <QTest>
#include <cmath>
#include <limits>

// NaN is unequal even to itself, so test for it with std::isnan and not with ==.
inline constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// Both arguments are evaluated once, into locals. A failed check returns from the calling
// function, so use the macro directly in a test function that returns void.
#define KV_COMPARE_OPT(actual, expected)                                                  \
    do {                                                                                  \
        const auto kvA_ = (actual);                                                       \
        const double kvE_ = (expected);                                                   \
        if (std::isnan(kvE_)) {                                                           \
            QVERIFY2(!kvA_.has_value(), qPrintable(QStringLiteral("%1 should be empty, is %2") \
                         .arg(QStringLiteral(#actual)).arg(double(kvA_.value_or(0)), 0, 'g', 17))); \
        } else {                                                                          \
            QVERIFY2(kvA_.has_value(), qPrintable(QStringLiteral("%1 is empty")           \
                                                      .arg(QStringLiteral(#actual))));    \
            QCOMPARE(double(*kvA_), kvE_);                                                \
        }                                                                                 \
    } while (false)
