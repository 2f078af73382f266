/*
 * Sorts a module by the first known word found in its description, or as None.
 */
#include "ModuleModel.h"

ModuleModel modelOf(const QString &descricao)
{
    if (descricao.contains(u"ZPT"))
        return ModuleModel::Zpt;
    if (descricao.contains(u"Tormida"))
        return ModuleModel::Tormida;
    if (descricao.contains(u"Palvenzo"))
        return ModuleModel::Palvenzo;
    return ModuleModel::None;
}
