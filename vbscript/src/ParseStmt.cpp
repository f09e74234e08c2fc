// Statements, procedures and classes.

#include "vbscript/src/Parser.h"

#include <initializer_list>

namespace vbscript {

// peek clamps to the last token and next never moves past it, so reading past the end keeps
// returning that token. The loops that stop on Tok::End depend on it being the last token.
Parser::Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) { }

// Any ScriptError raised by the parser or by resolveProgram propagates to the caller.
std::unique_ptr<Program> compileProgram(std::string_view source)
{
    Parser parser(tokenize(source));
    return parser.parse();
}

const Token& Parser::peek(int ahead) const
{
    // With 3 tokens and pos_ at 1, peek(5) returns tokens_[2].
    const size_t at = std::min(pos_ + size_t(ahead), tokens_.size() - 1);
    return tokens_[at];
}

const Token& Parser::next()
{
    const Token& t = tokens_[pos_];
    // At the last token, next returns it again without advancing.
    if (pos_ + 1 < tokens_.size())
        ++pos_;
    return t;
}

bool Parser::accept(std::string_view keyword)
{
    // The token is consumed only when it matches, so a failed accept leaves the position
    // unchanged.
    if (!peek().is(keyword))
        return false;
    next();
    return true;
}

bool Parser::acceptPunct(std::string_view p)
{
    if (!peek().punct(p))
        return false;
    next();
    return true;
}

const Token& Parser::expectName()
{
    // A reserved word is accepted as a name only in brackets. Anything else raises 1010.
    if (peek().kind != Tok::Name || (isReservedName(peek().lower) && !peek().bracketed))
        fail(1010);
    return next();
}

const Token& Parser::expectMemberName()
{
    // Member names skip the reserved-word check, so "obj.End" is accepted.
    if (peek().kind != Tok::Name)
        fail(1010);
    return next();
}

// "Property Get/Let/Set": elsewhere Property is a name.
bool Parser::atPropertyDeclaration() const
{
    int at = 0;
    if (peek().is("public") || peek().is("private"))
        ++at;
    if (peek(at).is("default"))
        ++at;
    // "Public Default Property Get x" is recognised. "Property = 1" is not, and stays an ordinary
    // statement.
    return peek(at).is("property") && (peek(at + 1).is("get") || peek(at + 1).is("let") || peek(at + 1).is("set"));
}

void Parser::expect(std::string_view keyword, int error)
{
    if (!accept(keyword))
        fail(error);
}

void Parser::expectPunct(std::string_view p, int error)
{
    if (!acceptPunct(p))
        fail(error);
}

void Parser::fail(int error) const
{
    // The error is placed at the current token.
    fail(error, peek());
}

void Parser::fail(int error, const Token& at) const
{
    // This always throws, and callers rely on it never returning: switch cases and lambdas fall
    // through after it.
    ScriptError e(error, errorDescription(error));
    e.line = at.line;
    e.column = at.col;
    throw e;
}

// The count is raised before the check, so depth kMaxNesting is accepted and one more raises error
// 28.
Parser::Nesting::Nesting(Parser& p) : parser(p)
{
    // Deeper code would exhaust the stack of the parser or, later, of the interpreter.
    if (++parser.nesting_ > kMaxNesting)
        parser.fail(28);
}

void Parser::endOfStatement()
{
    // A separator is consumed. End of input is left in place so callers can still see it. Inside a
    // single-line If, Else may follow a statement directly, as in "If c Then x = 1 Else y = 2".
    if (peek().kind == Tok::Eos)
        next();
    else if (peek().kind != Tok::End && !(singleLineIf_ > 0 && peek().is("else")))
        fail(1025);
}

std::unique_ptr<Program> Parser::parse()
{
    // owned_ keeps the new Program until parsing and resolving both succeed. main_ receives the
    // top-level statements.
    owned_ = std::make_unique<Program>();
    program_ = owned_.get();
    main_ = &program_->main;
    topLevel();
    resolveProgram(*program_);
    return std::move(owned_);
}

Block Parser::parseFragment(Program& into)
{
    // fragment_ lets parseProc redefine procedures from earlier compiles. Statements go into the
    // returned local Block, while procedures, classes and globals are added to into.
    program_ = &into;
    fragment_ = true;
    Block main;
    main_ = &main;
    topLevel();
    return main;
}

ExprPtr Parser::parseExpression(Program& into)
{
    program_ = &into;
    // Separators are allowed before and after the expression. Any other trailing token raises
    // 1025.
    while (peek().kind == Tok::Eos)
        next();
    ExprPtr e = expression();
    while (peek().kind == Tok::Eos)
        next();
    if (peek().kind != Tok::End)
        fail(1025);
    return e;
}

Block* compileFragment(Program& program, std::string_view source, Proc* scope)
{
    Parser parser(tokenize(source));
    // Sizes and name maps are copied before parsing so that a failure can undo any procedures,
    // classes and globals the fragment declared.
    const size_t procs = program.procs.size(), classes = program.classes.size();
    const size_t globals = program.globalNames.size();
    const auto procByName = program.procByName;
    const auto classByName = program.classByName;
    const auto globalIndex = program.globals;
    auto block = std::make_unique<Block>();
    try {
        *block = parser.parseFragment(program);
        resolveFragment(program, *block, nullptr, scope, procs, classes);
    } catch (...) {
        // A fragment that does not compile adds nothing.
        program.procByName = procByName;
        program.classByName = classByName;
        program.globals = globalIndex;
        program.procs.resize(procs);
        program.classes.resize(classes);
        program.globalNames.resize(globals);
        program.globalConst.resize(globals);
        throw;
    }
    // Each Block lives on the heap and is owned by program.fragments, so the returned pointer
    // stays valid while the vector grows.
    program.fragments.push_back(std::move(block));
    return program.fragments.back().get();
}

Expr* compileExpression(Program& program, std::string_view source, Proc* scope)
{
    Parser parser(tokenize(source));
    ExprPtr e = parser.parseExpression(program);
    Block none;
    // An empty Block goes with the expression, and the current counts of procedures and classes
    // are passed on.
    resolveFragment(program, none, e.get(), scope, program.procs.size(), program.classes.size());
    program.expressions.push_back(std::move(e));
    return program.expressions.back().get();
}

void Parser::topLevel()
{
    for (;;) {
        while (peek().kind == Tok::Eos)
            next();
        const Token& t = peek();
        if (t.kind == Tok::End)
            return;
        // Option Explicit is accepted anywhere at top level, not only first. Its only form is
        // "Option Explicit" (1002).
        if (t.is("option")) {
            next();
            expect("explicit", 1002);
            program_->optionExplicit = true;
            endOfStatement();
        } else if (t.is("class")) {
            next();
            parseClass();
        } else if (t.is("sub") || t.is("function") || t.is("public") || t.is("private") || atPropertyDeclaration()) {
            declaration(false, nullptr);
        } else
            main_->push_back(statement());
    }
}

// Sub, Function, Property or a variable declaration with Public/Private/Default.
void Parser::declaration(bool inClass, ClassDef* cls)
{
    // scoped records whether Public or Private was written. Default is looked for only after
    // Public.
    bool isPublic = true, isDefault = false, scoped = false;
    if (accept("public")) {
        scoped = true;
        isDefault = accept("default");
    } else if (accept("private")) {
        scoped = true;
        isPublic = false;
    }
    // t is the keyword after any scope word. It locates error 1048 and starts a top-level Dim
    // statement.
    const Token& t = peek();
    if (accept("sub"))
        return parseProc(Proc::Sub, isPublic, isDefault, cls);
    if (accept("function"))
        return parseProc(Proc::Function, isPublic, isDefault, cls);
    if (accept("property")) {
        if (!inClass)
            fail(1048, t);
        if (accept("get"))
            return parseProc(Proc::Get, isPublic, isDefault, cls);
        if (accept("let"))
            return parseProc(Proc::Let, isPublic, isDefault, cls);
        if (accept("set"))
            return parseProc(Proc::Set, isPublic, isDefault, cls);
        fail(1049);
    }
    // "Public Default x" and a declaration without a scope word both raise 1024. The second
    // happens when a class body holds an ordinary statement.
    if (isDefault)
        fail(1024);
    if (!scoped)
        fail(1024);
    if (peek().is("const")) {
        const Token& c = next();
        // The constant statement goes into the main block, and constStatement registers the name.
        main_->push_back(constStatement(c));
        return;
    }
    if (!inClass) { // Public x, y(3) at the top level: global variables
        main_->push_back(dimStatement(t, SK::Dim));
        return;
    }
    // Fields get indices in declaration order, and a repeated field name raises 1041. An array
    // field also records a Dim statement in fieldDims: "Public a()" has no bounds and is marked
    // dynamic, while "Public a(3)" keeps its bound.
    for (;;) {
        const Token& name = expectName();
        if (cls->fieldIndex.count(name.lower))
            fail(1041, name);
        cls->fieldIndex[name.lower] = int(cls->fields.size());
        cls->fields.push_back({name.text, name.lower, isPublic});
        if (acceptPunct("(")) {
            auto dim = node<Stmt>(name);
            dim->kind = SK::Dim;
            DimItem item;
            item.target = nameExpr(name);
            item.bounds = argumentList();
            item.dynamic = item.bounds.empty();
            dim->dims.push_back(std::move(item));
            cls->fieldDims.push_back(std::move(dim));
        }
        if (!acceptPunct(","))
            break;
    }
    endOfStatement();
}

void Parser::parseClass()
{
    const Token& name = expectName();
    // The class is registered before its body is read, so a second class with the same name fails
    // at its name.
    if (program_->classByName.count(name.lower))
        fail(1041, name);
    auto cls = std::make_unique<ClassDef>();
    cls->name = name.text;
    cls->lower = name.lower;
    ClassDef* c = cls.get();
    program_->classByName[name.lower] = c;
    program_->classes.push_back(std::move(cls));
    endOfStatement();
    for (;;) {
        while (peek().kind == Tok::Eos)
            next();
        // End of input before "End Class" raises 1014.
        if (peek().kind == Tok::End)
            fail(1014);
        // "End" inside a class must be followed by Class (1047).
        if (accept("end")) {
            expect("class", 1047);
            endOfStatement();
            return;
        }
        if (accept("dim")) { // a public field
            // The parser steps back onto the Dim token and changes its lowered text to "public",
            // so that declaration reads "Dim x" in a class as "Public x".
            --pos_;
            tokens_[pos_].lower = "public";
        }
        declaration(true, c);
    }
}

void Parser::parseProc(Proc::Kind kind, bool isPublic, bool isDefault, ClassDef* cls)
{
    const Token& name = expectName();
    auto proc = std::make_unique<Proc>();
    proc->kind = kind;
    proc->name = name.text;
    proc->lower = name.lower;
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->owner = cls;
    proc->line = name.line;
    // A default member must be public (1057).
    if (isDefault && !isPublic)
        fail(1057, name);
    if (kind == Proc::Function || kind == Proc::Get)
        proc->locals[name.lower] = 0;
    // "Sub f" and "Sub f()" both give a procedure without parameters.
    if (acceptPunct("(") && !acceptPunct(")")) {
        for (;;) {
            Param p;
            if (accept("byval"))
                p.byVal = true;
            else
                accept("byref");
            const Token& pn = expectName();
            p.name = pn.text;
            p.lower = pn.lower;
            // "a()" marks an array parameter, and its parentheses are discarded.
            if (acceptPunct("("))
                expectPunct(")", 1006);
            // A parameter that clashes with an existing local raises 1041, unless that local sits
            // in slot 0.
            if (proc->locals.count(p.lower) && proc->locals[p.lower] != 0)
                fail(1041, pn);
            proc->locals[p.lower] = proc->frameSize++;
            proc->params.push_back(p);
            if (acceptPunct(")"))
                break;
            expectPunct(",", 1006);
        }
    }
    // Property Let and Set need at least one parameter (1054).
    if ((kind == Proc::Let || kind == Proc::Set) && proc->params.empty())
        fail(1054, name);
    endOfStatement();
    // proc_ is set only while the body is read, so Exit, Dim, Const and Me can see the enclosing
    // procedure.
    proc_ = proc.get();
    proc->body = block({"end"}, 1014);
    proc_ = nullptr;
    // block returns at End without consuming it. The word after End must match the kind of
    // procedure: 1016 for Sub, 1015 for Function, 1050 for Property.
    next(); // End
    const char* closing = kind == Proc::Sub ? "sub" : kind == Proc::Function ? "function" : "property";
    expect(closing, kind == Proc::Sub ? 1016 : kind == Proc::Function ? 1015 : 1050);
    endOfStatement();

    Proc* p = proc.get();
    if (cls) {
        // Get, Let and Set each have their own table, so the accessors of one property coexist.
        // Sub and Function share methods.
        auto& table = kind == Proc::Get   ? cls->gets
                      : kind == Proc::Let ? cls->lets
                      : kind == Proc::Set ? cls->sets
                                          : cls->methods;
        // Only a Sub or Function is also checked against the fields, because Sub and Function
        // precede the property kinds in Proc::Kind.
        if (table.count(p->lower) || (kind <= Proc::Function && cls->fieldIndex.count(p->lower)))
            fail(1041, name);
        table[p->lower] = p;
        if (isDefault) {
            // A class may have only one default member (1052).
            if (cls->defaultMember)
                fail(1052, name);
            cls->defaultMember = p;
        }
        // Class_Initialize and Class_Terminate become the class hooks and must take no parameters
        // (1053).
        if (p->lower == "class_initialize" || p->lower == "class_terminate") {
            if (!p->params.empty())
                fail(1053, name);
            (p->lower == "class_initialize" ? cls->initialize : cls->terminate) = p;
        }
    } else {
        const auto known = program_->procByName.find(p->lower);
        // A duplicate global procedure raises 1041. The exception is a fragment replacing one from
        // an earlier compile: definedHere_ holds only the names this parser defined, so a fragment
        // still cannot define the same procedure twice.
        if (known != program_->procByName.end() && !(fragment_ && !definedHere_.count(p->lower)))
            fail(1041, name);
        definedHere_.insert(p->lower);
        program_->procByName[p->lower] = p;
    }
    // The program owns every procedure, class members and global procedures alike.
    program_->procs.push_back(std::move(proc));
}

// Stops at any word in ends without consuming it, so the caller reads the terminator. A
// declaration keyword inside the block, or end of input, raises missing at that token.
Block Parser::block(std::initializer_list<std::string_view> ends, int missing)
{
    Block b;
    for (;;) {
        while (peek().kind == Tok::Eos)
            next();
        const Token& t = peek();
        if (t.kind == Tok::End)
            fail(missing, t);
        for (std::string_view end : ends)
            if (t.is(end))
                return b;
        if (t.is("sub") || t.is("function") || t.is("class") || t.is("public") || t.is("private") ||
            atPropertyDeclaration() || t.is("option"))
            fail(missing, t);
        b.push_back(statement());
    }
}

StmtPtr Parser::statement()
{
    // Every statement, including nested blocks, counts one Nesting level.
    const Nesting nest(*this);
    const Token& t = peek();
    if (t.kind == Tok::Name) {
        if (t.is("if"))
            return next(), ifStatement(t);
        if (t.is("select"))
            return next(), selectStatement(t);
        if (t.is("for"))
            return next(), forStatement(t);
        if (t.is("do"))
            return next(), doStatement(t);
        if (t.is("while"))
            return next(), whileStatement(t);
        if (t.is("dim"))
            return next(), dimStatement(t, SK::Dim);
        if (t.is("redim"))
            return next(), dimStatement(t, SK::ReDim);
        if (t.is("erase"))
            return next(), dimStatement(t, SK::Erase);
        if (t.is("const"))
            return next(), constStatement(t);
        if (t.is("with")) {
            next();
            auto s = node<Stmt>(t);
            s->kind = SK::With;
            s->value = expression();
            endOfStatement();
            // withDepth_ enables leading-dot member expressions in the body and stays raised until
            // End.
            ++withDepth_;
            s->body = block({"end"}, 1014);
            --withDepth_;
            next();
            expect("with", 1029);
            endOfStatement();
            return s;
        }
    }
    // Any statement not handled above is parsed in its one-line form and must then end.
    StmtPtr s = simpleStatement();
    endOfStatement();
    return s;
}

// A statement that fits on one line (also the body of a single-line If).
StmtPtr Parser::simpleStatement()
{
    const Token& t = peek();
    if (t.is("if"))
        return next(), ifStatement(t);
    // Only "On Error Resume Next" and "On Error GoTo 0" are accepted. The 0 must be an integer
    // literal, and anything else raises 1002.
    if (t.is("on")) {
        next();
        expect("error", 1002);
        auto s = node<Stmt>(t);
        if (accept("resume")) {
            expect("next", 1002);
            s->kind = SK::OnErrorResume;
        } else {
            expect("goto", 1002);
            if (!(peek().kind == Tok::Literal && peek().value.i == 0 && peek().value.type == VarType::Integer))
                fail(1002);
            next();
            s->kind = SK::OnErrorGoto0;
        }
        return s;
    }
    // loopDepth_[0] counts open Do and While loops and loopDepth_[1] counts open For loops. Exit
    // Sub and Exit Function must match the procedure's kind, while Exit Property is accepted in
    // any Get, Let or Set.
    if (t.is("exit")) {
        next();
        auto s = node<Stmt>(t);
        s->kind = SK::Exit;
        if (accept("do")) {
            if (!loopDepth_[0])
                fail(1039, t);
            s->exit = ExitKind::Do;
        } else if (accept("for")) {
            if (!loopDepth_[1])
                fail(1039, t);
            s->exit = ExitKind::For;
        } else {
            const bool sub = accept("sub"), fn = !sub && accept("function"), prop = !sub && !fn && accept("property");
            if (!(sub || fn || prop) || !proc_)
                fail(1039, t);
            if ((sub && proc_->kind != Proc::Sub) || (fn && proc_->kind != Proc::Function) ||
                (prop && proc_->kind < Proc::Get))
                fail(1039, t);
            s->exit = ExitKind::Proc;
        }
        return s;
    }
    if (t.is("set") || t.is("let")) {
        next();
        auto s = node<Stmt>(t);
        s->kind = t.is("set") ? SK::Set : SK::Assign;
        // The target is read by postfix, not expression, so "Set a.b(1) = x" stops at the "=".
        s->target = postfix();
        expectPunct("=", 1011);
        s->value = expression();
        return s;
    }
    if (t.is("call")) {
        next();
        auto s = node<Stmt>(t);
        s->kind = SK::Call;
        s->target = postfix();
        return s;
    }
    // Stop is treated as a statement only when it is not being used as a name: "stop = 1",
    // "stop(1)" and "stop.x" all go on to callOrAssign.
    if (t.is("stop") && !t.bracketed && !peek(1).punct("=") && !peek(1).punct("(") && !peek(1).punct(".")) {
        next(); // a breakpoint for a debugger; without one it does nothing
        auto s = node<Stmt>(t);
        // The statement is built as a Dim with no items.
        s->kind = SK::Dim;
        return s;
    }
    // ReDim and Erase also fit the body of a single-line If.
    if (t.is("redim"))
        return next(), dimStatement(t, SK::ReDim);
    if (t.is("erase"))
        return next(), dimStatement(t, SK::Erase);
    // A reserved word cannot start a statement, and a non-name can start one only as ".x" inside
    // With. Both cases raise 1024.
    if (t.kind == Tok::Name && isReservedName(t.lower) && !t.bracketed)
        fail(1024);
    if (t.kind != Tok::Name && !(t.punct(".") && withDepth_ > 0))
        fail(1024);
    return callOrAssign();
}

// "x = 1" becomes an assignment. Anything else is a call, whose arguments may follow without
// parentheses: "foo a, b".
StmtPtr Parser::callOrAssign()
{
    const Token& start = peek();
    auto s = node<Stmt>(start);
    ExprPtr target = postfix();
    if (acceptPunct("=")) {
        s->kind = SK::Assign;
        s->target = std::move(target);
        s->value = expression();
        return s;
    }
    s->kind = SK::Call;
    auto atEnd = [&] {
        return peek().kind == Tok::Eos || peek().kind == Tok::End ||
               (singleLineIf_ > 0 && (peek().is("else") || (peek().is("end") && peek(1).is("if"))));
    };
    auto byValue = [&](ExprPtr& arg) {
        if (!arg)
            return;
        auto paren = std::make_unique<Expr>();
        paren->kind = EK::Paren;
        paren->line = arg->line;
        paren->col = arg->col;
        paren->a = std::move(arg);
        arg = std::move(paren);
    };
    // "foo" or "foo(x)" alone. A single parenthesised argument is wrapped in Paren, while "foo(a,
    // b)" without Call raises 1044.
    if (atEnd()) {
        if (target->kind == EK::Apply) {
            if (target->args.size() > 1)
                fail(1044, start);
            if (target->args.size() == 1)
                byValue(target->args[0]); // "foo (x)": x passed by value
        }
        s->target = std::move(target);
        return s;
    }
    auto call = node<Expr>(start);
    call->kind = EK::Apply;
    // In "foo (x), y" the parentheses held only the first argument. The Apply is unwrapped into
    // the new call, the comma is consumed, and the loop reads the rest.
    if (target->kind == EK::Apply && target->args.size() == 1 && peek().punct(",")) {
        byValue(target->args[0]); // "foo (x), y"
        call->a = std::move(target->a);
        call->args = std::move(target->args);
        next();
    } else if (target->kind == EK::Apply && target->args.size() == 1 && target->args[0] && atBinaryOperator()) {
        // "foo (a) + 1, b": the first argument is an expression that starts with (a)
        auto paren = node<Expr>(start);
        paren->kind = EK::Paren;
        paren->line = target->args[0]->line;
        paren->col = target->args[0]->col;
        paren->a = std::move(target->args[0]);
        // pending_ is read back by primary as the first operand of the next expression() call, so
        // "(a) + 1" becomes that argument.
        pending_ = std::move(paren);
        call->a = std::move(target->a);
    } else if (target->kind == EK::Name || target->kind == EK::Member) {
        call->a = std::move(target);
    } else
        fail(1025);
    for (;;) {
        // An empty slot is recorded as null: "foo , b" gives {null, b}.
        if (peek().punct(","))
            call->args.push_back(nullptr);
        else
            call->args.push_back(expression());
        if (!acceptPunct(","))
            break;
    }
    s->target = std::move(call);
    return s;
}

StmtPtr Parser::ifStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    s->kind = SK::If;
    s->conds.push_back(expression());
    expect("then", 1017);
    // Anything after Then on the same line selects the single-line form.
    if (peek().kind != Tok::Eos && peek().kind != Tok::End) { // single-line form
        ++singleLineIf_;
        auto atEndIf = [&] { return peek().is("end") && peek(1).is("if"); };
        auto line = [&](bool mayBeEmpty) {
            Block b;
            // Only the Else branch may be empty.
            if (mayBeEmpty && (peek().kind == Tok::Eos || peek().kind == Tok::End || atEndIf()))
                return b; // "If c Then x = 1 Else"
            for (;;) {
                b.push_back(simpleStatement());
                // A colon is a separator token with text ":". After it, Else, End If or a token
                // that is not a name ends the line, so "x = 1: y = 2" stays in the same branch.
                if (peek().kind == Tok::Eos && peek().text == ":") {
                    next();
                    if (peek().is("else") || peek().kind != Tok::Name || atEndIf())
                        break;
                    continue;
                }
                if (peek().kind == Tok::Eos || peek().kind == Tok::End || peek().is("else") || atEndIf())
                    break;
                fail(1025);
            }
            return b;
        };
        s->blocks.push_back(line(false));
        if (accept("else")) {
            s->hasElse = true;
            s->blocks.push_back(line(true));
        }
        --singleLineIf_;
        // A single-line If may end with an optional "End If" (1012).
        if (accept("end"))
            expect("if", 1012);
        return s;
    }
    s->blocks.push_back(block({"elseif", "else", "end"}, 1014));
    while (accept("elseif")) {
        s->conds.push_back(expression());
        expect("then", 1017);
        // A statement written on the ElseIf line is merged with the lines after it into one block,
        // which ends at the next ElseIf, Else or End.
        if (peek().kind != Tok::Eos) { // ElseIf c Then statement
            ++singleLineIf_;
            Block b;
            b.push_back(simpleStatement());
            --singleLineIf_;
            Block rest = block({"elseif", "else", "end"}, 1014);
            for (auto& r : rest)
                b.push_back(std::move(r));
            s->blocks.push_back(std::move(b));
        } else
            s->blocks.push_back(block({"elseif", "else", "end"}, 1014));
    }
    if (accept("else")) {
        s->hasElse = true;
        s->blocks.push_back(block({"end"}, 1014));
    }
    // The End reached here closed the last block and must be followed by If (1012).
    next(); // End
    expect("if", 1012);
    return s;
}

StmtPtr Parser::selectStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    s->kind = SK::Select;
    // A Select must be written "Select Case" (1021).
    expect("case", 1021);
    s->value = expression();
    endOfStatement();
    for (;;) {
        while (peek().kind == Tok::Eos)
            next();
        // End inside a Select must be followed by Select (1022).
        if (accept("end")) {
            expect("select", 1022);
            break;
        }
        if (peek().kind == Tok::End)
            fail(1014);
        expect("case", 1021);
        // The Case Else block runs until End. blocks stays parallel to cases, with the Case Else
        // block last and hasElse set.
        if (accept("else")) {
            s->hasElse = true;
            s->blocks.push_back(block({"end"}, 1014));
            continue;
        }
        std::vector<ExprPtr> values;
        do
            values.push_back(expression());
        while (acceptPunct(","));
        s->cases.push_back(std::move(values));
        s->blocks.push_back(block({"case", "end"}, 1014));
        // A Case that follows Case Else raises 1022.
        if (s->hasElse)
            fail(1022);
    }
    endOfStatement();
    return s;
}

StmtPtr Parser::forStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    if (accept("each")) {
        s->kind = SK::ForEach;
        // The For Each variable must be a plain name.
        s->target = nameExpr(expectName());
        expect("in", 1046);
        s->value = expression();
    } else {
        s->kind = SK::For;
        const Token& var = peek();
        // An unusable counter name raises 1040, not the 1010 that expectName would give.
        if (var.kind != Tok::Name || (isReservedName(var.lower) && !var.bracketed))
            fail(1040);
        s->target = nameExpr(next());
        expectPunct("=", 1011);
        s->value = expression();
        expect("to", 1013);
        s->to = expression();
        if (accept("step"))
            s->step = expression();
    }
    endOfStatement();
    ++loopDepth_[1];
    s->body = block({"next"}, 1020);
    --loopDepth_[1];
    next();
    // An optional counter name may follow Next. Else is left alone so that a single-line If can
    // still use it.
    if (peek().kind == Tok::Name && !peek().is("else"))
        next(); // Next i
    endOfStatement();
    return s;
}

StmtPtr Parser::doStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    s->kind = SK::Do;
    if (accept("while") || accept("until")) {
        // tokens_[pos_ - 1] is the While or Until just consumed. loop is 1 for While at the top
        // and 2 for Until at the top; 999 sets 3 and 4 for the bottom, and 0 means no condition.
        s->loop = tokens_[pos_ - 1].is("while") ? 1 : 2;
        s->value = expression();
    }
    endOfStatement();
    ++loopDepth_[0];
    s->body = block({"loop"}, 1019);
    --loopDepth_[0];
    next();
    if (accept("while") || accept("until")) {
        // A condition at both the top and the bottom raises 1025.
        if (s->loop)
            fail(1025);
        s->loop = tokens_[pos_ - 1].is("while") ? 3 : 4;
        s->value = expression();
    }
    endOfStatement();
    return s;
}

StmtPtr Parser::whileStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    s->kind = SK::Do;
    // While ... Wend is stored as a Do loop with its condition at the top.
    s->loop = 1;
    s->value = expression();
    endOfStatement();
    ++loopDepth_[0]; // Exit Do is refused inside While by the language; allowing it harms nothing
    s->body = block({"wend"}, 1018);
    --loopDepth_[0];
    next();
    endOfStatement();
    return s;
}

StmtPtr Parser::dimStatement(const Token& start, SK kind)
{
    auto s = node<Stmt>(start);
    s->kind = kind;
    if (kind == SK::ReDim)
        s->preserve = accept("preserve");
    for (;;) {
        const Token& name = expectName();
        DimItem item;
        item.target = nameExpr(name);
        // Erase never reads bounds. ReDim requires them: "ReDim a" raises 1005 and "ReDim a()"
        // raises 1023. "Dim a()" declares a dynamic array.
        if (kind != SK::Erase && acceptPunct("(")) {
            item.bounds = argumentList();
            item.dynamic = item.bounds.empty();
            if (kind == SK::ReDim && item.dynamic)
                fail(1023);
        } else if (kind == SK::ReDim)
            fail(1005);
        auto& scope = proc_ ? proc_->locals : program_->globals;
        // ReDim inside a procedure may size a global array.
        const bool known = scope.count(name.lower) > 0 ||
                           (kind == SK::ReDim && proc_ && !proc_->owner && program_->globals.count(name.lower));
        if (kind == SK::Dim && known)
            fail(1041, name);
        // Dim of a known name raises 1041. ReDim of an unknown name declares it, and Erase never
        // declares anything.
        if (kind != SK::Erase && !known) {
            if (proc_)
                proc_->locals[name.lower] = proc_->frameSize++;
            else {
                program_->globals[name.lower] = int(program_->globalNames.size());
                program_->globalNames.push_back(name.text);
                program_->globalConst.push_back(false);
            }
        }
        s->dims.push_back(std::move(item));
        if (!acceptPunct(","))
            break;
    }
    return s;
}

StmtPtr Parser::constStatement(const Token& start)
{
    auto s = node<Stmt>(start);
    s->kind = SK::Const;
    for (;;) {
        const Token& name = expectName();
        expectPunct("=", 1011);
        DimItem item;
        item.target = nameExpr(name);
        // The values are kept in conds, parallel to dims, so constant i is dims[i] = conds[i].
        s->dims.push_back(std::move(item));
        s->conds.push_back(expression());
        if (proc_) {
            if (proc_->locals.count(name.lower))
                fail(1041, name);
            // Each local constant takes a frame slot and is flagged in constants. A repeated name
            // raises 1041.
            proc_->locals[name.lower] = proc_->frameSize++;
            proc_->constants[name.lower] = true;
        } else {
            if (program_->globals.count(name.lower))
                fail(1041, name);
            // A global constant is marked true in globalConst, while globals from Dim are marked
            // false.
            program_->globals[name.lower] = int(program_->globalNames.size());
            program_->globalNames.push_back(name.text);
            program_->globalConst.push_back(true);
        }
        if (!acceptPunct(","))
            break;
    }
    return s;
}

} // namespace vbscript
