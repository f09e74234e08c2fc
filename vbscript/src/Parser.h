#pragma once

// The parser: tokens to the statement tree of a Program, then the binding of
// names (Resolve.cpp). Throws ScriptError (compilation errors) with the
// position of the offending token.

#include "vbscript/src/Ast.h"
#include "vbscript/src/Lexer.h"

#include <set>
#include <string_view>

namespace vbscript {

std::unique_ptr<Program> compileProgram(std::string_view source);
// Code given to Execute/ExecuteGlobal at run time: its statements (kept alive in
// the program), its procedures and classes added to the program. Names bind in
// the scope of `scope` (null: global); variables it declares are globals.
Block* compileFragment(Program& program, std::string_view source, Proc* scope);
// The expression of Eval, bound likewise.
Expr* compileExpression(Program& program, std::string_view source, Proc* scope);

class Parser {
public:
    explicit Parser(std::vector<Token> tokens);
    std::unique_ptr<Program> parse();
    Block parseFragment(Program& into);
    ExprPtr parseExpression(Program& into);

private:
    // ParseStmt.cpp
    void topLevel();
    void declaration(bool inClass, ClassDef* cls);
    void parseClass();
    void parseProc(Proc::Kind kind, bool isPublic, bool isDefault, ClassDef* cls);
    Block block(std::initializer_list<std::string_view> ends, int missing);
    StmtPtr statement();
    StmtPtr simpleStatement();
    StmtPtr ifStatement(const Token& start);
    StmtPtr selectStatement(const Token& start);
    StmtPtr forStatement(const Token& start);
    StmtPtr doStatement(const Token& start);
    StmtPtr whileStatement(const Token& start);
    StmtPtr dimStatement(const Token& start, SK kind);
    StmtPtr constStatement(const Token& start);
    StmtPtr callOrAssign();
    void endOfStatement();

    // ParseExpr.cpp
    ExprPtr expression();
    ExprPtr binaryLevel(int level);
    ExprPtr unary();
    ExprPtr power();
    ExprPtr signedOperand();
    ExprPtr postfix();
    ExprPtr primary();
    std::vector<ExprPtr> argumentList(); // after '(' up to ')'
    ExprPtr nameExpr(const Token& t);
    bool atBinaryOperator() const;

    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool accept(std::string_view keyword);
    bool acceptPunct(std::string_view p);
    const Token& expectName();
    // After a dot: a member may bear a keyword's name (obj.Option, obj.Step).
    const Token& expectMemberName();
    bool atPropertyDeclaration() const;
    void expect(std::string_view keyword, int error);
    void expectPunct(std::string_view p, int error);
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(int error, const Token& at) const;
    template <class T> std::unique_ptr<T> node(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->col = at.col;
        return n;
    }

    static constexpr int kMaxNesting = 256;
    struct Nesting {
        explicit Nesting(Parser& p);
        ~Nesting() { --parser.nesting_; }
        Parser& parser;
    };
    int nesting_ = 0;

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::unique_ptr<Program> owned_;
    Program* program_ = nullptr;
    Block* main_ = nullptr; // where top-level statements go
    bool fragment_ = false; // run-time code: may redefine procedures of the program
    std::set<std::string> definedHere_;
    Proc* proc_ = nullptr; // the procedure being parsed
    ExprPtr pending_;      // an operand read before the expression it starts
    int withDepth_ = 0;
    int singleLineIf_ = 0;
    int loopDepth_[2] = {0, 0}; // Do, For
};

// Resolve.cpp: binds names once the whole program is known.
void resolveProgram(Program& program);
// Binds a fragment: its statements, and procedures and classes from the given indexes on.
void resolveFragment(Program& program, Block& main, Expr* expression, Proc* scope, size_t firstProc, size_t firstClass);
bool isReservedName(std::string_view lower);

} // namespace vbscript
