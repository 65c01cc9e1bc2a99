/*
 * Builds an effect by taking over its name, text and description.
 */
#include "equipment/model/eq_effect.h"

#include <utility>

CEqEffect::CEqEffect(LStr name, LStr text, std::unique_ptr<CEqEffectDesc> desc)
    : m_name(std::move(name)), m_text(std::move(text)), m_desc(std::move(desc)) {}
