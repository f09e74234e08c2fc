// Statements: assignments and calls, if, loops, case, with, try, raise,
// and Exit, Break and Continue through enclosing finally blocks.

#include "pascal/src/Compiler.h"

namespace pascal {

void Compiler::markStatement(int pos)
{
    // Records which source position the code starting at here() belongs to. If the previous entry
    // already starts at this pc, no code was emitted for it, so its position is replaced instead
    // of adding a second entry for the same pc.
    auto& lines = fn_->lines;
    if (lines.empty() || lines.back().pc != here())
        lines.push_back({here(), pos});
    else
        lines.back().pos = pos;
    // With line events on, an OP_LINE carrying the entry's index is emitted at the start of the
    // statement's code.
    if (lineEvents_)
        emit(OP_LINE, int(lines.size()) - 1);
}

void Compiler::block()
{
    compound();
}

void Compiler::compound()
{
    expect(Tok::Begin);
    // Statements are separated by semicolons; a missing one ends the list and expect then requires
    // 'end'. A trailing semicolon yields an empty statement, which statement accepts.
    while (!is(Tok::End_)) {
        statement();
        if (!accept(Tok::Semi))
            break;
    }
    expect(Tok::End_);
}

void Compiler::statement()
{
    // Guards nesting depth; depth_ goes back down at the end of each statement.
    if (++depth_ > 400)
        error("Expression or statement nested too deeply");
    int pos = cur().pos;
    switch (cur().kind) {
    // Tokens that may follow a statement form an empty statement that emits nothing.
    case Tok::Semi:
    case Tok::End_:
    case Tok::Until:
    case Tok::Except:
    case Tok::Finally:
    case Tok::Else:
        break;
    case Tok::Begin:
        compound();
        break;
    case Tok::If:
        markStatement(pos);
        ifStmt();
        break;
    // While, repeat, try and compound statements are not marked here; while and repeat add entries
    // for their tests themselves.
    case Tok::While:
        whileStmt();
        break;
    case Tok::Repeat:
        repeatStmt();
        break;
    case Tok::For:
        markStatement(pos);
        forStmt();
        break;
    case Tok::Case:
        markStatement(pos);
        caseStmt();
        break;
    case Tok::With:
        markStatement(pos);
        withStmt();
        break;
    case Tok::Try:
        tryStmt();
        break;
    case Tok::Raise:
        markStatement(pos);
        raiseStmt();
        break;
    case Tok::Ident:
    case Tok::LParen:
        markStatement(pos);
        assignmentOrCall();
        break;
    case Tok::Goto:
        error("'goto' is not supported");
    default:
        error(std::string("Statement expected but ") + tokName(cur().kind) + " found");
    }
    // The temp allocator drops back to fixedTop_ after each statement, so no temp stays live into
    // the next one.
    tempTop_ = fixedTop_;
    --depth_;
}

void Compiler::assignmentOrCall()
{
    int pos = cur().pos;
    Desig d = designator();
    if (is(Tok::Assign)) {
        ++p_;
        int apos = cur().pos;
        // Inside a function, assigning to that function's own name stores into Result instead.
        if (d.base == Desig::Base::Func && inRoutine_ && d.sym->func == fn_->index) {
            const Symbol* r = lookup("result");
            d = identDesig("Result", pos);
            (void)r;
        }
        if (d.base == Desig::Base::Func || d.base == Desig::Base::Natives || d.base == Desig::Base::Method ||
            d.base == Desig::Base::Intrinsic)
            errorAt("Left side cannot be assigned to", pos);
        // Read-only designators are rejected here, except properties, which pass this check.
        if (d.base == Desig::Base::Const || d.base == Desig::Base::TypeRef ||
            (d.readOnly && d.base != Desig::Base::Prop))
            errorAt("Left side cannot be assigned to", pos);
        if (!d.type)
            errorAt("Left side cannot be assigned to", pos);
        // A plain local with no selectors lets the expression compute straight into the variable's
        // register; anything else goes through a temp and storeDesig.
        int dst = d.base == Desig::Base::Local && d.path.empty() ? d.reg : -1;
        Operand v = expr(dst, d.type);
        storeDesig(d, v, apos);
        return;
    }
    switch (d.base) {
    case Desig::Base::Func:
    case Desig::Base::Natives:
    case Desig::Base::Method:
        callDesig(d, false);
        return;
    case Desig::Base::Intrinsic:
        intrinsic(d.sym->intrinsic, d.memberName, d.pos, false);
        return;
    case Desig::Base::Value:
        if (d.wasCall && d.path.empty())
            return; // a call handled by selectors; its value is dropped
        [[fallthrough]];
    default:
        error(std::string("':=' expected but ") + tokName(cur().kind) + " found");
    }
}

void Compiler::ifStmt()
{
    expect(Tok::If);
    Operand c = expr();
    std::vector<int> falseJumps;
    // Jumps taken when the condition is false skip the then branch and land on the else branch or
    // after the statement.
    condJump(c, false, falseJumps);
    expect(Tok::Then);
    // Condition temps are released before the branch is compiled.
    tempTop_ = fixedTop_;
    statement();
    if (accept(Tok::Else)) {
        // The then branch ends with a jump over the else branch, patched once the else branch is
        // compiled.
        int j = emit(OP_JMP, -1);
        patchJumps(falseJumps, here());
        statement();
        patch(j, here());
    } else {
        patchJumps(falseJumps, here());
    }
}

void Compiler::whileStmt()
{
    int pos = cur().pos;
    expect(Tok::While);
    // Layout: JMP to the test, body, test; the test's true jumps go back to the body start, so
    // each iteration runs one conditional jump.
    int toTest = emit(OP_JMP, -1);
    // the test goes after the body: compile it here, then move it
    int condStart = here();
    size_t linesBefore = fn_->lines.size();
    Operand c = expr();
    std::vector<int> trueJumps;
    condJump(c, true, trueJumps);
    // The condition's code is cut out and reappended after the body; its line entries are dropped
    // because their pcs would no longer hold, and one entry for the while position is added at
    // testPos instead.
    std::vector<Ins> cond(fn_->code.begin() + condStart, fn_->code.end());
    fn_->code.resize(size_t(condStart));
    fn_->lines.resize(linesBefore);
    expect(Tok::Do);
    tempTop_ = fixedTop_;
    // The loop context records the current finally and pin depths, so break and continue leave
    // only what was entered inside the loop.
    loops_.push_back({{}, {}, int(finallies_.size()), pinCount_});
    int bodyStart = here();
    statement();
    int testPos = here();
    patch(toTest, testPos);
    fn_->lines.push_back({testPos, pos});
    if (lineEvents_) {
        emit(OP_LINE, int(fn_->lines.size()) - 1);
        ++testPos;
    }
    for (Ins& i : cond)
        fn_->code.push_back(i);
    // Each true jump moved by testPos - condStart: with condStart 10 and testPos 40, a jump at 13
    // now sits at 43 and is aimed at the body start.
    for (int at : trueJumps)
        patch(at - condStart + testPos, bodyStart);
    // the LINE instruction (debug builds) shifted the moved code by one
    LoopCtx loop = std::move(loops_.back());
    loops_.pop_back();
    // Continue lands on the start of the test, which is the OP_LINE when line events are on.
    patchJumps(loop.continues, lineEvents_ ? testPos - 1 : testPos);
    patchJumps(loop.breaks, here());
}

void Compiler::repeatStmt()
{
    expect(Tok::Repeat);
    int top = here();
    // Break and continue inside the repeat body are collected in this context.
    loops_.push_back({{}, {}, int(finallies_.size()), pinCount_});
    while (!is(Tok::Until)) {
        statement();
        if (!accept(Tok::Semi))
            break;
    }
    int upos = cur().pos;
    expect(Tok::Until);
    // The context is popped before the until condition; continue jumps land on the test code.
    LoopCtx loop = std::move(loops_.back());
    loops_.pop_back();
    patchJumps(loop.continues, here());
    markStatement(upos);
    Operand c = expr();
    std::vector<int> back;
    // The loop repeats while the condition is false: its false jumps go back to the top.
    condJump(c, false, back);
    patchJumps(back, top);
    patchJumps(loop.breaks, here());
}

void Compiler::forStmt()
{
    expect(Tok::For);
    int vpos = cur().pos;
    Desig v = designator();
    // Only a whole local, global or by-reference variable of ordinal type may be the counter.
    if (v.base != Desig::Base::Local && v.base != Desig::Base::Global && v.base != Desig::Base::Ref)
        errorAt("Variable required", vpos);
    if (!v.type || !v.type->isOrdinal() || !v.path.empty())
        errorAt("Ordinal variable required", vpos);
    if (v.readOnly)
        errorAt("Left side cannot be assigned to", vpos);
    expect(Tok::Assign);
    int spos = cur().pos;
    bool direct = v.base == Desig::Base::Local;
    // A local counter is used directly; otherwise the loop runs on a hidden int64 local that is
    // stored into the variable at the start of each pass.
    int counter = direct ? v.reg : newLocal(T_.int64, "", false);
    Operand start = expr(counter, v.type);
    start = convert(start, v.type, spos);
    // Makes sure the start value ends up in the counter even if expr placed it elsewhere.
    toReg(start, counter);
    bool down = false;
    if (accept(Tok::Downto))
        down = true;
    else
        expect(Tok::To);
    int lpos = cur().pos;
    Operand lim = expr();
    lim = convert(lim, v.type, lpos);
    // The limit is evaluated once and kept in its own hidden local.
    int limReg = newLocal(T_.int64, "", false);
    toReg(lim, limReg);
    expect(Tok::Do);
    tempTop_ = fixedTop_;
    // Skips the whole loop when it would run zero times: for 'to' the test is limit < counter, for
    // 'downto' counter < limit; for i := 5 to 3 jumps since 3 < 5.
    int skip = emit(down ? OP_JLT : OP_JLT, down ? counter : limReg, down ? limReg : counter, -1);
    loops_.push_back({{}, {}, int(finallies_.size()), pinCount_});
    int body = here();
    if (!direct) {
        Operand cv;
        cv.k = Operand::K::Reg;
        cv.reg = counter;
        cv.type = v.type;
        // Copies the hidden counter into the real variable at the top of each pass, before the
        // body.
        storeDesig(v, cv, vpos);
        tempTop_ = fixedTop_;
    }
    statement();
    LoopCtx loop = std::move(loops_.back());
    loops_.pop_back();
    patchJumps(loop.continues, here());
    // FORI or FORD closes the loop with counter, limit and body start; continue lands here, and
    // the skip and break jumps land just after it.
    emit(down ? OP_FORD : OP_FORI, counter, limReg, body);
    patch(skip, here());
    patchJumps(loop.breaks, here());
}

void Compiler::caseStmt()
{
    expect(Tok::Case);
    int pos = cur().pos;
    Operand sel = expr();
    // A pending comparison used as selector is turned into a boolean register first.
    if (sel.k == Operand::K::Cmp)
        sel = materialize(sel);
    Type* st = sel.type;
    if (!st || !(st->isOrdinal() || st->isString()))
        errorAt("Ordinal or string expression expected", pos);
    int sreg;
    // A non-temp register is tested directly; anything else is copied to a hidden local so it
    // survives the temp resets between labels.
    if (sel.k == Operand::K::Reg && !sel.temp) {
        sreg = sel.reg;
    } else {
        sreg = newLocal(st->isString() ? T_.string : T_.int64, "", false);
        toReg(sel, sreg);
    }
    expect(Tok::Of);
    std::vector<int> endJumps;
    while (!is(Tok::Else) && !is(Tok::End_)) {
        std::vector<int> toBody;
        do {
            int lpos = cur().pos;
            Type* lt = nullptr;
            ConstVal lo = constExpr(lt);
            bool range = false;
            ConstVal hi;
            if (accept(Tok::DotDot)) {
                Type* ht = nullptr;
                hi = constExpr(ht);
                range = true;
            }
            if (st->isString()) {
                if (range)
                    errorAt("Ranges are not allowed for strings", lpos);
                Operand lo_op = convert(constOp(lt, lo), T_.string, lpos);
                int kr = toReg(lo_op);
                int t = allocTemp(false);
                emit(OP_EQS, t, sreg, kr);
                // String labels compare with EQS and jump to the body when equal.
                toBody.push_back(emit(OP_JT, t, -1));
            } else {
                Operand lo_op = convert(constOp(lt, lo), st, lpos);
                if (!range) {
                    // Single labels that fit in 32 bits use the immediate compare-and-jump; wider
                    // ones are loaded into a register.
                    if (lo_op.cv.i >= INT32_MIN && lo_op.cv.i <= INT32_MAX) {
                        toBody.push_back(emit(OP_JEQI, sreg, int(lo_op.cv.i), -1));
                    } else {
                        int kr = toReg(lo_op);
                        toBody.push_back(emit(OP_JEQ, sreg, kr, -1));
                    }
                } else {
                    Operand hi_op = convert(constOp(lt, hi), st, lpos);
                    int l = toReg(lo_op), h = toReg(hi_op);
                    // Range test: below lo skips past this label, otherwise <= hi enters the body.
                    // For 3..7 and a selector of 2, JLT 2 < 3 takes the skip; for 5 it falls
                    // through and JLE enters.
                    int skip = emit(OP_JLT, sreg, l, -1);
                    toBody.push_back(emit(OP_JLE, sreg, h, -1));
                    patch(skip, here());
                }
            }
            tempTop_ = fixedTop_;
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        // When no label of this branch matches, control jumps over the body to the next branch's
        // tests.
        int next = emit(OP_JMP, -1);
        patchJumps(toBody, here());
        statement();
        // After a branch body, control goes to the end of the whole case statement.
        endJumps.push_back(emit(OP_JMP, -1));
        patch(next, here());
        if (!accept(Tok::Semi))
            break;
    }
    // The else part is reached when no branch matched, since the last branch's skip lands here;
    // with no else, control falls through to the end.
    if (accept(Tok::Else)) {
        while (!is(Tok::End_)) {
            statement();
            if (!accept(Tok::Semi))
                break;
        }
    }
    expect(Tok::End_);
    patchJumps(endJumps, here());
}

void Compiler::withStmt()
{
    expect(Tok::With);
    size_t n = 0;
    int pinsBefore = pinCount_;
    do {
        int pos = cur().pos;
        Desig d = designator();
        // Each designator becomes an entry on withs_ through hiddenWithBase; n counts them so
        // exactly these are popped after the body.
        withs_.push_back({hiddenWithBase(d, pos)});
        ++n;
        tempTop_ = fixedTop_;
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    statement();
    withs_.resize(withs_.size() - n);
    // Pins taken while compiling the designators and body are released by one UNPIN with their
    // count, and the counter is restored.
    if (pinCount_ > pinsBefore)
        emit(OP_UNPIN, pinCount_ - pinsBefore);
    pinCount_ = pinsBefore;
}

void Compiler::tryStmt()
{
    expect(Tok::Try);
    int tryPins = pinCount_;
    // Whether this is try-finally or try-except shows only after the body; jumps
    // out of the body (Exit, Break) are routed as if through a finally block and,
    // for try-except, through a stub that only performs the jump.
    int excSlot = newLocal(T_.tobject, "", false);
    // Hidden locals: the exception, a mode set to 0 on entry, and a jump target;
    // jumpThroughFinally sets mode 2 and the target for exits routed through this try.
    int modeSlot = newLocal(T_.int64, "", false);
    int targetSlot = newLocal(T_.int64, "", false);
    emit(OP_LOADI, modeSlot, 0);
    // While the body is compiled, exits from it append their jumps to this context's jumpsToStart.
    finallies_.push_back({modeSlot, targetSlot, {}});
    int start = here();
    while (!is(Tok::Except) && !is(Tok::Finally)) {
        if (is(Tok::End))
            error("'except' or 'finally' expected");
        statement();
        if (!accept(Tok::Semi))
            break;
    }
    int end = here();
    FinallyCtx ctx = std::move(finallies_.back());
    finallies_.pop_back();
    // Finally: routed exits jump to the start of the finally code. The handler entry covers the
    // body range and records the finally start, the exception and mode slots and the pin count at
    // entry; ENDFIN at the end gets the mode, target and exception slots.
    if (accept(Tok::Finally)) {
        int fin = here();
        for (int at : ctx.jumpsToStart)
            patch(at, fin);
        fn_->handlers.push_back({start, end, fin, excSlot, modeSlot, tryPins});
        while (!is(Tok::End_)) {
            statement();
            if (!accept(Tok::Semi))
                break;
        }
        expect(Tok::End_);
        emit(OP_ENDFIN, modeSlot, targetSlot, excSlot);
        return;
    }
    expect(Tok::Except);
    // On normal completion of the body, this jump skips all handler code.
    int skip = emit(OP_JMP, -1);
    // For try-except, routed exits go through a stub that is only an ENDFIN, so no handler code
    // runs for them.
    if (!ctx.jumpsToStart.empty()) {
        int stub = here();
        for (int at : ctx.jumpsToStart)
            patch(at, stub);
        emit(OP_ENDFIN, modeSlot, targetSlot, excSlot);
    }
    int handler = here();
    // This handler entry has -1 in the mode position.
    fn_->handlers.push_back({start, end, handler, excSlot, -1, tryPins});
    excepts_.push_back({excSlot});
    std::vector<int> done;
    if (is(Tok::On)) {
        while (accept(Tok::On)) {
            int pos = cur().pos;
            std::string name = ident();
            std::string cname = name;
            std::string varName;
            if (accept(Tok::Colon)) {
                varName = name;
                pos = cur().pos;
                cname = ident();
            }
            Type* ct = typeByName(cname);
            if (!ct || ct->kind != TypeKind::Class)
                errorAt("Class type expected", pos);
            expect(Tok::Do);
            // Each on clause appends its class to prog_.classes, with no merging, and EXCIS tests
            // the exception against that index; a miss jumps to the next clause.
            int ci = int(prog_.classes.size());
            prog_.classes.push_back(ct->cls);
            int t = allocTemp(false);
            emit(OP_EXCIS, t, excSlot, ci);
            int next = emit(OP_JF, t, -1);
            Scope& sc = inRoutine_ ? locals_ : globals_;
            std::string lname = lower(varName);
            bool hadOld = false;
            Symbol old {Symbol::Kind::Var};
            // A named clause binds the exception to a new local copied from the exception slot;
            // any symbol of the same name is taken out of the scope for the clause body and put
            // back afterwards.
            if (!varName.empty()) {
                int slot = newLocal(ct, varName, false);
                emit(OP_MOVM, slot, excSlot);
                auto it = sc.find(lname);
                if (it != sc.end()) {
                    hadOld = true;
                    old = it->second;
                    sc.erase(it);
                }
                Symbol s {Symbol::Kind::Var};
                s.type = ct;
                s.slot = slot;
                s.storage = Symbol::Storage::Local;
                sc.emplace(lname, s);
            }
            tempTop_ = fixedTop_;
            statement();
            if (!varName.empty()) {
                sc.erase(lname);
                if (hadOld)
                    sc.emplace(lname, old);
            }
            done.push_back(emit(OP_JMP, -1));
            patch(next, here());
            accept(Tok::Semi);
        }
        if (accept(Tok::Else)) {
            while (!is(Tok::End_)) {
                statement();
                if (!accept(Tok::Semi))
                    break;
            }
            done.push_back(emit(OP_JMP, -1));
        } else {
            // When no on clause matched and there is no else, the exception is raised again.
            emit(OP_RERAISE, excSlot);
        }
    } else {
        while (!is(Tok::End_)) {
            statement();
            if (!accept(Tok::Semi))
                break;
        }
    }
    expect(Tok::End_);
    excepts_.pop_back();
    // Handled paths reach the CLR of the exception slot; the normal-completion skip jump lands
    // after it.
    patchJumps(done, here());
    emit(OP_CLR, excSlot);
    patch(skip, here());
}

void Compiler::raiseStmt()
{
    int pos = cur().pos;
    expect(Tok::Raise);
    // A bare raise, followed by a token that ends the statement, re-raises the exception of the
    // innermost enclosing except handler.
    if (is(Tok::Semi) || is(Tok::End_) || is(Tok::Else) || is(Tok::Until) || is(Tok::Except) || is(Tok::Finally)) {
        if (excepts_.empty())
            errorAt("'raise' without an exception is allowed only in an exception handler", pos);
        emit(OP_RERAISE, excepts_.back().excSlot);
        return;
    }
    Operand o = expr();
    if (!o.type || o.type->kind != TypeKind::Class)
        errorAt("Exception object expected", pos);
    int r = toReg(o);
    emit(OP_RAISE, r);
}

void Compiler::jumpThroughFinally(int floor, std::vector<int>& patchList)
{
    // Walks the enclosing finally blocks from innermost down to floor. For each it sets mode 2
    // and, as target, the pc just after the following JMP (LOADI at p, JMP at p+1, target p+2),
    // then jumps to the finally code, which tryStmt patches once it knows where it starts. Control
    // thus resumes with the next block's setup and ends at the last JMP, collected in patchList.
    for (int k = int(finallies_.size()) - 1; k >= floor; --k) {
        FinallyCtx& f = finallies_[size_t(k)];
        emit(OP_LOADI, f.modeSlot, 2);
        emit(OP_LOADI, f.targetSlot, here() + 2);
        f.jumpsToStart.push_back(emit(OP_JMP, -1));
    }
    patchList.push_back(emit(OP_JMP, -1));
}

void Compiler::emitExit()
{
    // Exit passes through every enclosing finally block, since floor is 0.
    jumpThroughFinally(0, exitJumps_);
}

void Compiler::emitLoopJump(bool isBreak)
{
    if (loops_.empty())
        error(isBreak ? "BREAK outside a loop" : "CONTINUE outside a loop");
    LoopCtx& l = loops_.back();
    // Pins taken since the loop began are released first; pinCount_ itself is not changed, so the
    // fall-through path still unpins normally.
    if (pinCount_ > l.pinDepth)
        emit(OP_UNPIN, pinCount_ - l.pinDepth);
    // Only finally blocks opened inside the loop are run, from the depth recorded at loop entry.
    jumpThroughFinally(l.finallyDepth, isBreak ? l.breaks : l.continues);
}

} // namespace pascal
