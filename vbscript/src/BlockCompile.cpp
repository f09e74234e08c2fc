// Compiling a loop statement into a block program (BlockCode.h): nested
// loops, Ifs and Exits become jumps; every other statement is one op.

#include "vbscript/src/Interp.h"

namespace vbscript {

namespace {

bool plainOperand(const Expr& e)
{
    return e.kind == EK::Name ||
           (e.kind == EK::Literal && (e.value.type == VarType::Integer || e.value.type == VarType::Long));
}

// A comparison of two variables or whole numbers, which the program tries
// inline before the general truth().
bool plainCompare(const Expr* e)
{
    if (!e || e->kind != EK::Binary)
        return false;
    switch (e->op) {
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge:
        return plainOperand(*e->a) && plainOperand(*e->b);
    default:
        return false;
    }
}

struct Compiler {
    BlockCode& code;
    int fors = 0;
    // The Exits waiting for the end of the innermost compiled Do / For: the op,
    // and whether its exitDo/exitFor (an Exec) or its jump is to be set.
    struct Patch {
        int32_t op;
        bool exec;
    };
    std::vector<std::vector<Patch>> dos, forLoops;

    int32_t here() const { return int32_t(code.ops.size()); }

    int32_t emit(BlockOp::Code c, Stmt* s = nullptr, bool step = false)
    {
        BlockOp op;
        op.code = c;
        op.s = s;
        op.step = step;
        code.ops.push_back(op);
        return here() - 1;
    }

    void setCond(int32_t op, Expr* cond)
    {
        code.ops[size_t(op)].cond = cond;
        code.ops[size_t(op)].compare = plainCompare(cond);
    }

    void close(std::vector<Patch>& patches, bool isDo)
    {
        for (const Patch& p : patches) {
            BlockOp& op = code.ops[size_t(p.op)];
            if (!p.exec)
                op.jump = here();
            else if (isDo)
                op.exitDo = here();
            else
                op.exitFor = here();
        }
    }

    void block(Block& b)
    {
        for (auto& s : b)
            stmt(*s, true);
    }

    // One statement as a unit: its ops that belong to no inner statement
    // report errors as its own and resume after it.
    void stmt(Stmt& s, bool step)
    {
        const int32_t start = here();
        switch (s.kind) {
        case SK::Assign:
            emit(BlockOp::Assign, &s, step);
            break;
        case SK::If:
            ifStmt(s, step);
            break;
        case SK::Do:
            doStmt(s, step);
            break;
        case SK::For:
            if (fors < BlockCode::kMaxFor) {
                forStmt(s, step);
                break;
            }
            other(s, step);
            break;
        case SK::Exit:
            exitStmt(s, step);
            break;
        default:
            other(s, step);
            break;
        }
        for (int32_t i = start; i < here(); ++i) {
            BlockOp& op = code.ops[size_t(i)];
            if (!op.unit) {
                op.unit = &s;
                op.resume = here();
            }
        }
    }

    void other(Stmt& s, bool step)
    {
        const int32_t i = emit(BlockOp::Exec, &s, step);
        if (!dos.empty())
            dos.back().push_back({i, true});
        if (!forLoops.empty())
            forLoops.back().push_back({i, true});
    }

    void exitStmt(Stmt& s, bool step)
    {
        auto* loops = s.exit == ExitKind::Do ? &dos : s.exit == ExitKind::For ? &forLoops : nullptr;
        if (loops && !loops->empty()) {
            loops->back().push_back({emit(BlockOp::Jump, &s, step), false});
            return;
        }
        const int32_t i = emit(BlockOp::ExitFlow, &s, step);
        code.ops[size_t(i)].flow = uint8_t(s.exit == ExitKind::Do    ? Flow::ExitDo
                                           : s.exit == ExitKind::For ? Flow::ExitFor
                                                                     : Flow::ExitProc);
    }

    void ifStmt(Stmt& s, bool step)
    {
        std::vector<int32_t> ends;
        for (size_t i = 0; i < s.conds.size(); ++i) {
            const int32_t test = emit(BlockOp::IfNot, &s, step && i == 0);
            setCond(test, s.conds[i].get());
            // A failing condition resumes at the statement after it: its branch's first.
            code.ops[size_t(test)].unit = &s;
            code.ops[size_t(test)].resume = here();
            block(s.blocks[i]);
            if (i + 1 < s.conds.size() || s.hasElse)
                ends.push_back(emit(BlockOp::Jump, &s));
            code.ops[size_t(test)].jump = here();
        }
        if (s.hasElse)
            block(s.blocks.back());
        for (int32_t e : ends)
            code.ops[size_t(e)].jump = here();
    }

    void doStmt(Stmt& s, bool step)
    {
        const bool first = s.loop == 1 || s.loop == 2, last = s.loop == 3 || s.loop == 4;
        const int32_t head = emit(first ? BlockOp::While : BlockOp::Jump, &s, step);
        setCond(head, first ? s.value.get() : nullptr);
        code.ops[size_t(head)].until = s.loop == 2;
        const int32_t top = here();
        if (!first)
            code.ops[size_t(head)].jump = top;
        dos.emplace_back();
        block(s.body);
        int32_t tail = -1;
        if (last) {
            tail = emit(BlockOp::While, &s);
            setCond(tail, s.value.get());
            code.ops[size_t(tail)].until = s.loop == 4;
        }
        const int32_t next = emit(BlockOp::LoopStep, &s);
        code.ops[size_t(next)].jump = top;
        setCond(next, first ? s.value.get() : nullptr);
        code.ops[size_t(next)].until = s.loop == 2;
        if (first)
            code.ops[size_t(head)].jump = here();
        if (tail >= 0)
            code.ops[size_t(tail)].jump = here();
        close(dos.back(), true);
        dos.pop_back();
    }

    void forStmt(Stmt& s, bool step)
    {
        const auto k = uint8_t(fors++); // the state of loops one inside another
        const int32_t init = emit(BlockOp::ForInit, &s, step);
        code.ops[size_t(init)].k = k;
        const int32_t top = here();
        forLoops.emplace_back();
        block(s.body);
        const int32_t next = emit(BlockOp::ForNext, &s);
        code.ops[size_t(next)].k = k;
        code.ops[size_t(next)].jump = top;
        code.ops[size_t(init)].jump = here();
        close(forLoops.back(), false);
        forLoops.pop_back();
        --fors;
    }
};

} // namespace

void compileBlock(Stmt& s, BlockCode& code)
{
    code.ops.clear();
    Compiler c {code, 0, {}, {}};
    c.stmt(s, false); // the statement count of s itself advanced in its block
    code.ops.shrink_to_fit();
    code.compiled = true;
}

} // namespace vbscript
