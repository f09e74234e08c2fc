// Expressions by the language's precedence: Imp, Eqv, Xor, Or, And, Not,
// comparisons and Is, &, + and -, Mod, \, * and /, unary minus, ^.

#include "vbscript/src/Parser.h"

namespace vbscript {

namespace {

// One precedence level of the table below: ops and codes are parallel arrays, so ops[i] maps to
// codes[i]. Slots left out of an initializer stay null, and that null ends the list. The
// comparison level uses all seven slots.
struct Level {
    const char* ops[7];
    BinOp codes[7];
};

// Lowest first; Not sits between And and the comparisons (level 5).
const Level levels[] = {
    {{"imp"}, {BinOp::Imp}},
    {{"eqv"}, {BinOp::Eqv}},
    {{"xor"}, {BinOp::Xor}},
    {{"or"}, {BinOp::Or}},
    {{"and"}, {BinOp::And}},
    {{}, {}}, // Not
    {{"=", "<>", "<", ">", "<=", ">=", "is"},
     {BinOp::Eq, BinOp::Ne, BinOp::Lt, BinOp::Gt, BinOp::Le, BinOp::Ge, BinOp::Is}},
    {{"&"}, {BinOp::Concat}},
    {{"+", "-"}, {BinOp::Add, BinOp::Sub}},
    {{"mod"}, {BinOp::Mod}},
    {{"\\"}, {BinOp::IntDiv}},
    {{"*", "/"}, {BinOp::Mul, BinOp::Div}},
};
// Twelve levels, so binaryLevel(12) is the point where the table runs out and parsing moves on to
// unary and power.
constexpr int levelCount = sizeof levels / sizeof levels[0];
// Index of the empty entry in levels. binaryLevel handles Not there instead of searching for
// binary operators.
constexpr int notLevel = 5;

// Punctuation is compared by exact text and names by their lowercased form, so "MOD" and "Mod"
// both match "mod". Tokens of any other kind never match.
bool matches(const Token& t, const char* op)
{
    return t.kind == Tok::Punct ? t.text == op : t.kind == Tok::Name && t.lower == op;
}

} // namespace

ExprPtr Parser::expression()
{
    return binaryLevel(0);
}

// callOrAssign uses this to decide whether "foo (a)" goes on as an expression. ^ is checked on its
// own because power handles it outside the table. Null slots are skipped.
bool Parser::atBinaryOperator() const
{
    const Token& t = peek();
    if (t.punct("^"))
        return true;
    for (const Level& l : levels)
        for (const char* op : l.ops)
            if (op && matches(t, op))
                return true;
    return false;
}

// Recursive descent with one call per table level. Each right operand is parsed at level + 1 and
// folded into left, which makes the operators left-associative: "a - b - c" becomes (a - b) - c.
// In "1 + 2 * 3", level 8 reads 1, sees +, and its right operand reaches level 11, which returns 2
// * 3.
ExprPtr Parser::binaryLevel(int level)
{
    if (level == levelCount)
        return unary();
    // Not takes a whole comparison: "Not a = b" is Not (a = b). Recursing at notLevel lets "Not
    // Not x" nest and keeps "Not a And b" as (Not a) And b.
    if (level == notLevel) {
        if (peek().is("not")) {
            const Token& t = next();
            auto e = node<Expr>(t);
            e->kind = EK::Not;
            e->a = binaryLevel(notLevel);
            return e;
        }
        return binaryLevel(level + 1);
    }
    ExprPtr left = binaryLevel(level + 1);
    for (;;) {
        const Token& t = peek();
        int found = -1;
        // The scan stops at the first null slot. The ops within one level are distinct texts, so
        // at most one of them matches.
        for (int i = 0; i < 7 && levels[level].ops[i]; ++i)
            if (matches(t, levels[level].ops[i]))
                found = i;
        if (found < 0)
            return left;
        next();
        auto e = node<Expr>(t);
        e->kind = EK::Binary;
        e->op = levels[level].codes[found];
        e->a = std::move(left);
        e->b = binaryLevel(level + 1);
        left = std::move(e);
    }
}

// This Not is reached only after a tighter operator, as in "a * Not b". At the start of a
// comparison, the notLevel branch takes the Not first. While pending_ is set, its expression is
// the operand, so neither Not nor a sign is looked for.
ExprPtr Parser::unary()
{
    if (pending_)
        return power();
    if (peek().is("not")) { // "a * Not b" as the language allows
        // Each stacked Not counts one level, so a long chain of Not raises error 28 instead of
        // exhausting the stack.
        const Nesting nest(*this);
        const Token& t = next();
        auto e = node<Expr>(t);
        e->kind = EK::Not;
        e->a = unary();
        return e;
    }
    return power();
}

// The operands of ^ carry their signs: -3 ^ 2 is 9, 2 ^ -1 is 0.5.
ExprPtr Parser::power()
{
    // The loop is left-associative, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2. Each operand is read by
    // signedOperand, which lets a sign sit on either side.
    ExprPtr left = signedOperand();
    while (peek().punct("^")) {
        const Token& t = next();
        auto e = node<Expr>(t);
        e->kind = EK::Binary;
        e->op = BinOp::Pow;
        e->a = std::move(left);
        e->b = signedOperand();
        left = std::move(e);
    }
    return left;
}

ExprPtr Parser::signedOperand()
{
    if (pending_)
        return postfix();
    const Nesting nest(*this);
    // A leading + builds no node and only passes its operand through. A - builds a Unary node.
    // Signs can stack: "- -x" gives two Unary nodes, and each sign is one Nesting level.
    if (peek().punct("-") || peek().punct("+")) {
        const Token& t = next();
        ExprPtr operand = peek().is("not") ? unary() : signedOperand(); // "-Not x"
        if (t.text == "+")
            return operand;
        auto e = node<Expr>(t);
        e->kind = EK::Unary;
        e->a = std::move(operand);
        return e;
    }
    return postfix();
}

// Builds chains such as "a.b(1).c" from the inside out. A literal can be neither called nor
// dotted, and a New expression cannot be called.
ExprPtr Parser::postfix()
{
    ExprPtr e = primary();
    for (;;) {
        if (peek().punct("(") && e->kind != EK::Literal && e->kind != EK::New) {
            const Token& t = next();
            auto call = node<Expr>(t);
            call->kind = EK::Apply;
            call->a = std::move(e);
            call->args = argumentList();
            e = std::move(call);
        } else if (peek().punct(".") && !peek().spaceBefore && e->kind != EK::Literal) {
            next();
            const Token& name = expectMemberName();
            auto member = node<Expr>(name);
            member->kind = EK::Member;
            member->a = std::move(e);
            member->name = name.text;
            member->lower = name.lower;
            e = std::move(member);
        } else
            return e;
    }
}

// This is called after "(" has been read, and it consumes the closing ")". "()" gives an empty
// list. "f(, 2)" gives {null, 2} and "f(1,)" gives {1, null}. A missing comma or ")" raises 1006.
std::vector<ExprPtr> Parser::argumentList()
{
    std::vector<ExprPtr> args;
    if (acceptPunct(")"))
        return args;
    for (;;) {
        if (peek().punct(",") || peek().punct(")"))
            args.push_back(nullptr); // an omitted argument
        else
            args.push_back(expression());
        if (acceptPunct(")"))
            return args;
        expectPunct(",", 1006);
    }
}

ExprPtr Parser::nameExpr(const Token& t)
{
    auto e = node<Expr>(t);
    e->kind = EK::Name;
    e->name = t.text;
    e->lower = t.lower;
    return e;
}

ExprPtr Parser::primary()
{
    // The pending expression is moved out, which leaves pending_ null. Only the first primary
    // after it is set takes it.
    if (pending_) // "foo (a) + 1": the parenthesised part read before the operator
        return std::move(pending_);
    const Token& t = peek();
    switch (t.kind) {
    case Tok::Literal: {
        next();
        auto e = node<Expr>(t);
        e->value = t.value;
        return e;
    }
    case Tok::Punct:
        if (t.text == "(") {
            next();
            auto e = node<Expr>(t);
            e->kind = EK::Paren;
            e->a = expression();
            expectPunct(")", 1006);
            return e;
        }
        // A leading dot is valid only while withDepth_ says a With block is open. Otherwise it
        // falls through to error 1023.
        if (t.text == "." && withDepth_ > 0) {
            next();
            const Token& name = expectMemberName();
            auto e = node<Expr>(name);
            e->kind = EK::Member;
            e->dotted = true;
            e->name = name.text;
            e->lower = name.lower;
            return e;
        }
        // fail always throws, so control never falls into the Name case.
        fail(1023);
    case Tok::Name: {
        // A bracketed name skips every keyword check, so [true] or [end] is read as an ordinary
        // name.
        if (t.bracketed) {
            next();
            return nameExpr(t);
        }
        auto literal = [&](Variant v) {
            next();
            auto e = node<Expr>(t);
            e->value = std::move(v);
            return e;
        };
        if (t.lower == "true")
            return literal(Variant::boolean(true));
        if (t.lower == "false")
            return literal(Variant::boolean(false));
        if (t.lower == "empty")
            return literal(Variant());
        if (t.lower == "null")
            return literal(Variant::null());
        if (t.lower == "nothing")
            return literal(Variant::nothing());
        if (t.lower == "me") {
            next();
            // proc_ is null outside a procedure and owner is null in a global procedure, so Me is
            // accepted only inside a class procedure (1037).
            if (!proc_ || !proc_->owner)
                fail(1037, t);
            auto e = node<Expr>(t);
            e->kind = EK::Me;
            return e;
        }
        if (t.lower == "new") {
            next();
            const Token& name = expectName();
            auto e = node<Expr>(t);
            e->kind = EK::New;
            e->name = name.text;
            e->lower = name.lower;
            return e;
        }
        // Reserved words not handled above cannot start an operand.
        if (isReservedName(t.lower))
            fail(1023);
        next();
        return nameExpr(t);
    }
    default:
        fail(1023);
    }
}

} // namespace vbscript
