// Statements: the block runner with On Error Resume Next, and one function per
// statement kind that needs more than a line.

#include "vbscript/src/Interp.h"

namespace vbscript {

namespace {

// Each bound is an upper index with lower bound 0, so Dim a(2, 3) has 3 * 4 = 12 items. An upper
// bound of -1 gives an empty dimension and a count of 0. Bounds below -1 raise 9. Bounds at or
// above kMaxArrayItems raise 7, as does a total count above it.
std::shared_ptr<Array> newArray(Interp& in, std::vector<ExprPtr>& bounds, Frame& f)
{
    auto a = std::make_shared<Array>();
    size_t count = 1;
    for (auto& b : bounds) {
        if (!b)
            raise(9);
        const int64_t upper = in.eval(*b, f).toLong();
        if (upper < -1 || upper >= int64_t(kMaxArrayItems))
            raise(upper < -1 ? 9 : 7);
        a->lower.push_back(0);
        a->upper.push_back(int(upper));
        count *= size_t(upper + 1);
        if (count > kMaxArrayItems)
            raise(7);
    }
    a->makeNumbers(count);
    return a;
}

} // namespace

// Each statement first calls step(), the checkpoint count. A non-Normal flow such as an Exit
// leaves the block at once. An error without a position gets this statement's. Under On Error
// Resume Next the error goes into Err and the next statement runs; otherwise it propagates.
Flow Interp::execBlock(Block& block, Frame& f)
{
    for (auto& sp : block) {
        Stmt& s = *sp;
        try {
            step();
            const Flow r = exec(s, f);
            if (r != Flow::Normal)
                return r;
        } catch (ScriptError& e) {
            if (e.line == 0) {
                e.line = s.line;
                e.column = s.col;
            }
            if (!f.resumeNext)
                throw;
            err->set(e);
        }
    }
    return Flow::Normal;
}

// The statements that run most often, kept in a function with a small frame;
// the rest, with their temporaries, in execOther.
Flow Interp::exec(Stmt& s, Frame& f)
{
    switch (s.kind) {
    case SK::Assign:
        // assignNum and appendInPlace try the fast forms. When neither applies, execOther does the
        // general assignment.
        if (assignNum(s, f) || appendInPlace(s, f))
            return Flow::Normal;
        return execOther(s, f);
    case SK::If:
        // Under Resume Next, If takes a path that catches errors in its conditions, so the plain
        // loop below keeps no try block.
        if (f.resumeNext)
            return execIfResuming(s, f);
        for (size_t i = 0; i < s.conds.size(); ++i)
            if (truth(*s.conds[i], f))
                return execBlock(s.blocks[i], f);
        if (s.hasElse)
            return execBlock(s.blocks.back(), f);
        return Flow::Normal;
    case SK::For:
        if (f.resumeNext)
            return execForResuming(s, f);
        return runBlock(s, f);
    case SK::Do:
        return runBlock(s, f);
    case SK::Exit:
        return s.exit == ExitKind::Do ? Flow::ExitDo : s.exit == ExitKind::For ? Flow::ExitFor : Flow::ExitProc;
    default:
        return execOther(s, f);
    }
}

// An If under On Error Resume Next: a failing condition resumes at the statement
// after it, the first one of its branch.
[[gnu::noinline]] Flow Interp::execIfResuming(Stmt& s, Frame& f)
{
    for (size_t i = 0; i < s.conds.size(); ++i) {
        // taken stays true when the condition throws, so that branch runs and later conditions are
        // never evaluated.
        bool taken = true;
        try {
            taken = truth(*s.conds[i], f);
        } catch (ScriptError& error) {
            if (error.line == 0) {
                error.line = s.line;
                error.column = s.col;
            }
            err->set(error);
        }
        if (taken)
            return execBlock(s.blocks[i], f);
    }
    return s.hasElse ? execBlock(s.blocks.back(), f) : Flow::Normal;
}

// Gives the error the header's position if it has none and records it in Err, without rethrowing.
void Interp::resumeHeader(ScriptError& e, Stmt& s)
{
    if (e.line == 0) {
        e.line = s.line;
        e.column = s.col;
    }
    err->set(e);
}

// A For under On Error Resume Next: when its header fails, the statement after
// it runs, the first of the body; the body runs once and its Next finds the
// loop not initialized (92). An error once the body has run is the statement's.
[[gnu::noinline]] Flow Interp::execForResuming(Stmt& s, Frame& f)
{
    // A header failure is told from a body failure by whether forHeader points at this statement
    // when the error arrives.
    forHeader = nullptr;
    try {
        return runBlock(s, f);
    } catch (ScriptError& e) {
        const bool header = forHeader == &s;
        forHeader = nullptr;
        if (!f.resumeNext) // the body turned it off
            throw;
        resumeHeader(e, s);
        // A failure inside the body has already been recorded. The loop statement ends there, and
        // execution continues after it.
        if (!header)
            return Flow::Normal;
    }
    return forHeaderFailed(s, f);
}

Flow Interp::forHeaderFailed(Stmt& s, Frame& f)
{
    // The body runs once. Exit For is consumed, and any other exit propagates.
    const Flow r = execBlock(s.body, f);
    if (r == Flow::ExitFor)
        return Flow::Normal;
    if (r != Flow::Normal)
        return r;
    // The failing Next counts as one statement before error 92 is raised or recorded.
    step();
    ScriptError notInitialized(92, errorDescription(92));
    notInitialized.line = s.line;
    notInitialized.column = s.col;
    if (!f.resumeNext) // the body turned it off
        throw notInitialized;
    resumeHeader(notInitialized, s);
    return Flow::Normal;
}

Flow Interp::execOther(Stmt& s, Frame& f)
{
    switch (s.kind) {
    case SK::Assign:
        // The value is evaluated before any index or object of the target.
        assign(*s.target, eval(*s.value, f), false, f);
        return Flow::Normal;
    case SK::Set:
        assign(*s.target, eval(*s.value, f), true, f);
        return Flow::Normal;
    case SK::Call: {
        eval(*s.target, f);
        return Flow::Normal;
    }
    case SK::Select: {
        // The subject is evaluated once. Case values run in order and the first equal one wins. r
        // starts at 1, so a comparison that fails or leaves r unset is no match.
        const Variant subject = eval(*s.value, f);
        for (size_t i = 0; i < s.cases.size(); ++i)
            for (auto& c : s.cases[i]) {
                Variant v = eval(*c, f);
                int r = 1;
                if (compare(subject, v, false, r) && r == 0)
                    return execBlock(s.blocks[i], f);
            }
        if (s.hasElse)
            return execBlock(s.blocks.back(), f);
        return Flow::Normal;
    }
    case SK::ForEach: {
        // The loop walks its own vector, filled before the first pass, so changes to the
        // collection in the body do not alter which items are visited.
        std::vector<Variant> items;
        try {
            const Variant coll = eval(*s.value, f);
            if (coll.isArray())
                items = coll.a->items();
            else if (coll.isObject() && coll.o) {
                if (!coll.o->items(items))
                    raise(451);
            } else
                raise(451);
        } catch (ScriptError& e) {
            // Under On Error Resume Next the body runs once, then the loop ends.
            if (!f.resumeNext)
                throw;
            resumeHeader(e, s);
            const Flow r = execBlock(s.body, f);
            return r == Flow::ExitFor ? Flow::Normal : r;
        }
        for (Variant& item : items) {
            // An object item is assigned as a Set, any other item as a plain assignment.
            assign(*s.target, item, item.isObject(), f);
            const Flow r = execBlock(s.body, f);
            if (r == Flow::ExitFor)
                break;
            if (r != Flow::Normal)
                return r;
        }
        return Flow::Normal;
    }
    case SK::Dim:
        for (DimItem& d : s.dims) {
            // A scalar Dim needs nothing at run time. Dim a() makes an empty array that ReDim can
            // resize. Bounds make an array marked fixed.
            if (d.bounds.empty() && !d.dynamic)
                continue;
            Variant* v = ref(*d.target, f);
            if (!v)
                raise(501);
            Variant arr;
            arr.type = VarType::Array;
            arr.a = d.dynamic ? std::make_shared<Array>() : newArray(*this, d.bounds, f);
            arr.a->fixed = !d.dynamic;
            *v = std::move(arr);
        }
        return Flow::Normal;
    case SK::ReDim:
        for (DimItem& d : s.dims) {
            Variant* v = ref(*d.target, f);
            if (!v)
                raise(501);
            // A fixed array, or one with element pointers out, raises 10.
            if (v->isArray() && (v->a->fixed || v->a->locks))
                raise(10);
            auto fresh = newArray(*this, d.bounds, f);
            // Preserve needs the same number of dimensions and equal upper bounds on all but the
            // last dimension, else 9. For a(2, 3) to a(2, 5), keep = min(12, 18) = 12. When the
            // old array stores numbers they are copied raw.
            if (s.preserve && v->isArray() && v->a->dims() > 0) {
                const Array& old = *v->a;
                if (old.dims() != fresh->dims())
                    raise(9);
                for (int k = 0; k + 1 < old.dims(); ++k)
                    if (old.upper[size_t(k)] != fresh->upper[size_t(k)])
                        raise(9);
                // Column-major: only the last dimension changes, so items keep their offsets.
                const size_t keep = std::min(old.count(), fresh->count());
                if (const ArrayNumber* held = old.numbers())
                    std::copy(held, held + keep, fresh->numbers());
                else
                    for (size_t i = 0; i < keep; ++i)
                        fresh->items()[i] = old.items()[i];
            }
            Variant arr;
            arr.type = VarType::Array;
            arr.a = std::move(fresh);
            *v = std::move(arr);
        }
        return Flow::Normal;
    case SK::Erase:
        for (DimItem& d : s.dims) {
            Variant* v = ref(*d.target, f);
            if (!v || !v->isArray())
                raise(13);
            if (v->a->locks)
                raise(10);
            // A fresh Array replaces the old one, so Variants that shared the old storage keep
            // their contents. A fixed array keeps its shape, and a dynamic one becomes empty.
            if (v->a->fixed) {
                auto a = std::make_shared<Array>(*v->a);
                a->makeNumbers(a->count());
                v->a = std::move(a);
            } else
                v->a = std::make_shared<Array>();
        }
        return Flow::Normal;
    case SK::OnErrorResume:
        // The flag belongs to this frame, and both On Error forms clear Err.
        f.resumeNext = true;
        err->clear();
        return Flow::Normal;
    case SK::OnErrorGoto0:
        f.resumeNext = false;
        err->clear();
        return Flow::Normal;
    case SK::With: {
        // The object is evaluated once, and a non-object raises 424. Pop removes it from the With
        // stack on every exit, throws included.
        Variant object;
        try {
            object = eval(*s.value, f);
            if (!object.isObject())
                raise(424);
        } catch (ScriptError& e) {
            // Under On Error Resume Next the body runs, with Nothing.
            if (!f.resumeNext)
                throw;
            resumeHeader(e, s);
            object = Variant::nothing();
        }
        f.with.push_back(std::move(object));
        struct Pop {
            std::vector<Variant>& w;
            ~Pop() { w.pop_back(); }
        } pop {f.with};
        return execBlock(s.body, f);
    }
    case SK::Const:
        // Each target in dims is paired with the value expression at the same index in conds. The
        // slot is written directly because ref refuses constants. A target bound in any other way
        // is skipped.
        for (size_t i = 0; i < s.dims.size(); ++i) {
            Expr& t = *s.dims[i].target;
            Variant v = eval(*s.conds[i], f);
            if (t.bind.kind == Binding::Local)
                *f.slots[size_t(t.bind.index)] = std::move(v);
            else if (t.bind.kind == Binding::Global)
                globals[size_t(t.bind.index)] = std::move(v);
        }
        return Flow::Normal;
    default: // handled by exec
        break;
    }
    return Flow::Normal;
}

} // namespace vbscript
