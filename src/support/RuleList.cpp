/*
 * Keeps rules and their parameters in insertion order and finds them by a linear scan. The lookups
 * by name go through the index functions, where -1 means not found, and then through the lookups
 * by number, which turn any index out of range into nullptr. SetValue builds on these to create
 * what is missing, while GetValue creates nothing.
 */
#include "support/RuleList.h"

Parameter *Rule::AddParameter(const QString &parameterName)
{
    if (ParameterExists(parameterName))
        return nullptr;
    // Each parameter is allocated on its own, so the returned pointer stays valid while the vector
    // grows, until the parameters are cleared or the rule is destroyed.
    m_parameters.push_back(std::make_unique<Parameter>(parameterName));
    return m_parameters.back().get();
}

bool Rule::ParameterExists(const QString &parameterName) const
{
    return IndexofParameter(parameterName) >= 0;
}

int Rule::IndexofParameter(const QString &parameterName) const
{
    // The first match wins. SetName does not check for duplicates, so after a rename a later
    // parameter of the same name can be hidden.
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        if (m_parameters[i]->GetName() == parameterName)
            return int(i);
    }
    return -1;
}

Parameter *Rule::GetParameter(int paramNum) const
{
    if (paramNum < 0 || paramNum >= ParametersCount())
        return nullptr;
    return m_parameters[size_t(paramNum)].get();
}

Parameter *Rule::GetParameter(const QString &paramName) const
{
    return GetParameter(IndexofParameter(paramName));
}

Rule *RuleList::AddRule(const QString &ruleName)
{
    if (RuleExists(ruleName))
        return nullptr;
    m_rules.push_back(std::make_unique<Rule>(ruleName));
    return m_rules.back().get();
}

bool RuleList::RuleExists(const QString &ruleName) const
{
    return IndexofRule(ruleName) >= 0;
}

int RuleList::IndexofRule(const QString &ruleName) const
{
    for (size_t i = 0; i < m_rules.size(); ++i) {
        if (m_rules[i]->GetName() == ruleName)
            return int(i);
    }
    return -1;
}

Rule *RuleList::GetRule(int ruleNum) const
{
    if (ruleNum < 0 || ruleNum >= RulesCount())
        return nullptr;
    return m_rules[size_t(ruleNum)].get();
}

Rule *RuleList::GetRule(const QString &ruleName) const
{
    return GetRule(IndexofRule(ruleName));
}

void RuleList::SetValue(const QString &ruleName, const QString &paramName, const QString &newValue)
{
    Rule *rule = GetRule(ruleName);
    // AddRule cannot answer nullptr here, because the lookup has just shown that the name is free;
    // the same holds for AddParameter below.
    if (!rule)
        rule = AddRule(ruleName);
    Parameter *parameter = rule->GetParameter(paramName);
    if (!parameter)
        parameter = rule->AddParameter(paramName);
    parameter->SetValue(newValue);
}

QString RuleList::GetValue(const QString &ruleName, const QString &paramName) const
{
    const Rule *rule = GetRule(ruleName);
    if (!rule)
        return {};
    const Parameter *parameter = rule->GetParameter(paramName);
    // A missing parameter and one with an empty value look the same to the caller; ParameterExists
    // tells them apart.
    return parameter ? parameter->GetValue() : QString();
}
